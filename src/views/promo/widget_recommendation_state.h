#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <memory>

#include "views/promo/name_size_group.h"

#include "app/libs/orvane_core/services/service_orvane_design.h"

class EventBusSubscriber;
class ToolsEventBus;

// The rules of a dish card: its background from the dish picture service, its name, the
// size-and-price row and their colours per preset and colour theme. `unit` is the card's
// width over 176 (the card is designed 176 wide); every size of the card follows it.
class WidgetRecommendationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY imageUrlChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY unitChanged FINAL)
    // The name's box, and the carousel's size group the name shares its size with.
    Q_PROPERTY(double nameWidth READ nameWidth WRITE setNameWidth NOTIFY nameBoxChanged FINAL)
    Q_PROPERTY(double nameHeight READ nameHeight WRITE setNameHeight NOTIFY nameBoxChanged FINAL)
    Q_PROPERTY(
        NameSizeGroup* sizeGroup READ sizeGroup WRITE setSizeGroup NOTIFY sizeGroupChanged FINAL)
    // The name's own fitted size, and the one it is drawn at.
    Q_PROPERTY(double fittedNameSize READ fittedNameSize NOTIFY fitChanged FINAL)

    // Where the card loads its picture from; empty when it has none.
    Q_PROPERTY(QString source READ source NOTIFY imageUrlChanged FINAL)
    Q_PROPERTY(QColor background READ background NOTIFY backgroundChanged FINAL)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY styleChanged FINAL)
    // True when the picture covers the whole width (the design's "rectangle" shape).
    Q_PROPERTY(bool coverPicture READ coverPicture NOTIFY styleChanged FINAL)
    Q_PROPERTY(QString displayName READ displayName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QFont nameFont READ nameFont NOTIFY fitChanged FINAL)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(QFont rowFont READ rowFont NOTIFY styleChanged FINAL)
    Q_PROPERTY(QColor sizeColor READ sizeColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(QColor priceColor READ priceColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(QColor currencyColor READ currencyColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(QString currency READ currency NOTIFY styleChanged FINAL)
    Q_PROPERTY(double lineHeightFactor READ lineHeightFactor CONSTANT FINAL)
    Q_PROPERTY(double minNamePixelSize READ minNamePixelSize CONSTANT FINAL)

public:
    using Preset = DesignSwitch::Preset;

    static constexpr double lineHeight = 7.0 / 6.0;
    static constexpr double minNameSize = 10;
    static constexpr double maxNameSize = 40;

    // Colour roles of the row; an empty price role means the design's
    // "product_list_price_text_color" when set, else `priceFallback`.
    struct RowRoles {
        QString size;
        QString priceFallback;
        QString currency;
        bool priceFromConfig = true;
    };
    static RowRoles rowRoles(Preset preset, bool dark, bool backgroundDish);
    static QString nameRole(Preset preset, bool dark);

    explicit WidgetRecommendationState(QObject* parent = nullptr);
    ~WidgetRecommendationState() override;

    QString imageUrl() const { return m_imageUrl; }
    void setImageUrl(const QString& imageUrl);
    QString name() const { return m_name; }
    void setName(const QString& name);
    double unit() const { return m_unit; }
    void setUnit(double unit);
    QSizeF nameBox() const { return m_nameBox; }
    void setNameBox(const QSizeF& box);
    double nameWidth() const { return m_nameBox.width(); }
    void setNameWidth(double width) { setNameBox(QSizeF(width, m_nameBox.height())); }
    double nameHeight() const { return m_nameBox.height(); }
    void setNameHeight(double height) { setNameBox(QSizeF(m_nameBox.width(), height)); }
    NameSizeGroup* sizeGroup() const { return m_sizeGroup; }
    void setSizeGroup(NameSizeGroup* group);
    double fittedNameSize() const { return m_fittedNameSize; }
    // The largest whole size from `start` down to 10 at which `name` takes at most two lines
    // of `box`; 10 when none does.
    static double fitNameSize(const QString& name, const QFont& font, double start,
                              const QSizeF& box);

    QString source() const;
    QColor background() const;
    // `text` where a guest can read it on the card.
    QColor onCard(const QColor& text) const;
    double cornerRadius() const;
    bool coverPicture() const;
    QString displayName() const;
    QFont nameFont() const;
    QColor nameColor() const;
    QFont rowFont() const;
    QColor sizeColor() const;
    QColor priceColor() const;
    QColor currencyColor() const;
    QString currency() const;
    double lineHeightFactor() const { return lineHeight; }
    double minNamePixelSize() const { return minNameSize; }

Q_SIGNALS:
    void imageUrlChanged();
    void nameBoxChanged();
    void sizeGroupChanged();
    void nameChanged();
    void unitChanged();
    void backgroundChanged();
    void styleChanged();
    // The name's fitted size alone: the row under the name must not follow it, or the name's
    // box and the row would drive each other.
    void fitChanged();

private:
    RowRoles rowRolesInForce() const;
    void refit();
    QFont nameFontAt(double size) const;

    QString m_imageUrl;
    QString m_name;
    double m_unit = 1;
    QSizeF m_nameBox;
    QPointer<NameSizeGroup> m_sizeGroup;
    double m_fittedNameSize = 0;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_subscription;
};
