/*
 * Makes small decorations for lists and pages: a painted separator, a plain line frame and an
 * avatar picture. ListSeparator stores its indent as contents margins in the display callback, and
 * paintEvent() draws within what they leave.
 */
#include "ui/elements/list_separator.h"

#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QFrame>
#include <QPainter>

namespace softdesk {

ListSeparator::ListSeparator(QWidget* parent) : QWidget(parent) {
    setObjectName("ListSeparator");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followDisplay(this, [this] {
        setFixedHeight(qRound(styles::getDividerHeight()));
        setContentsMargins(qRound(styles::getSizeTileTitle()), 0, qRound(styles::getFontSizeLarge()), 0);
        update();
    });
}

void ListSeparator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    // The line sits in the middle whatever the height: 5 px has rows 0 to 4 and gives y = 2.
    const int y = r.center().y();
    p.drawLine(r.left(), y, r.right(), y);
}

QFrame* SectionDivider(QWidget* parent) {
    // The parent deletes the frame; with a null parent that falls to the caller.
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    return line;
}

QWidget* DummyIcon(QWidget* parent) {
    auto* icon =
        new SvgPicture("assets/images/user/user_2.svg", 20, 20, PictureFit::cover, std::nullopt, parent);
    icon->setObjectName("DummyIcon");
    return icon;
}

}  // namespace softdesk
