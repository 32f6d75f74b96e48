/*
 * Centres the logo on the gradient background between two equal stretches; its size derives from
 * kLogoWidth in the ratio 64 to 210, so changing that constant scales both sides.
 */
#include "bloc/splash/splash_page.h"

#include "ui/painting/icons.h"

#include <QVBoxLayout>

namespace softdesk {

SplashPage::SplashPage(QWidget* parent)
    : RadialGradientsBackground(parent),
      _logo(new SvgPicture("assets/images/logo/logo_big.svg", kLogoWidth * 64 / 210, kLogoWidth,
                           PictureFit::contain)) {
    setObjectName("SplashPage");
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(_logo, 0, Qt::AlignCenter);
    column->addStretch(1);
}

}  // namespace softdesk
