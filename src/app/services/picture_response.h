#pragma once

#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <memory>

// One picture asked for by the QML loader. The loader's thread owns the response; the
// download runs on the UI thread and hands its result over under the lock.
struct PictureJob {
    QMutex mutex;
    QQuickImageResponse* response = nullptr;  // none once the loader dropped it
    QImage image;
    QString error;
    bool done = false;
};

class PictureResponse : public QQuickImageResponse {
public:
    explicit PictureResponse(std::shared_ptr<PictureJob> job) : m_job(std::move(job)) {
        QMutexLocker lock(&m_job->mutex);
        m_job->response = this;
    }
    ~PictureResponse() override {
        QMutexLocker lock(&m_job->mutex);
        m_job->response = nullptr;
    }
    QQuickTextureFactory* textureFactory() const override {
        QMutexLocker lock(&m_job->mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_job->image);
    }
    QString errorString() const override {
        QMutexLocker lock(&m_job->mutex);
        return m_job->error;
    }

private:
    std::shared_ptr<PictureJob> m_job;
};

inline void finishPicture(const std::shared_ptr<PictureJob>& job, QImage image, QString error) {
    QMutexLocker lock(&job->mutex);
    if (job->done) return;
    job->done = true;
    job->image = std::move(image);
    job->error = std::move(error);
    if (job->response) Q_EMIT job->response->finished();
}
