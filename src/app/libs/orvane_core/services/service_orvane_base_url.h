#pragma once

#include "app/libs/orvane_core/models/build_config.h"

// Which localization of the branding package is in force. The display serves one restaurant
// group, so this is the neutral, empty localization.
class ServiceOrvaneBaseUrl {
public:
    Localization getLocalization() const {
        Localization l;
        return l;
    }
};
