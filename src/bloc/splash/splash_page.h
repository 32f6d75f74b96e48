#pragma once

#include "ui/painting/gradients.h"

namespace softdesk {

class SvgPicture;

// The page of "/": the large logo, 210 wide, centred on the two green
// glows. No controller; it reacts to nothing.
class SplashPage : public RadialGradientsBackground {
    Q_OBJECT
public:
    static constexpr double kLogoWidth = 210;

    explicit SplashPage(QWidget* parent = nullptr);

    SvgPicture* logo() const { return _logo; }

private:
    SvgPicture* _logo;
};

}  // namespace softdesk
