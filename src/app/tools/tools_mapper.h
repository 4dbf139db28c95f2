#pragma once

#include <QString>

// Amount texts for reals (loyalty point counts): cut, not rounded, to two digits.
class ToolsMapper {
public:
    QString twoAfterDot(double value) const;
    QString roundPrice_twoAfterDot(double value) const;
    QString roundPrice_optionalDot(double value) const;
};
