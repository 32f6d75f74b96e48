/*
 * Shows packages as a scrolling column of cards and, on a click, pushes a page with the chosen
 * package's licence text. The package list is set once in the constructor, and each card knows its
 * package only by index, so cards and packages must keep the same order. Clicks and outside
 * callers meet in one open step, which checks the index and looks up the navigator. The detail
 * page holds its own strings and needs nothing from the list once it is built.
 */
#include "bloc/license/license_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

namespace {
// Bare declarations without a selector: each user wraps them in an `#objectName { %1 }` rule. Set
// directly on a card, the border would also be drawn around the labels inside it.
const char* kCardStyle = "background: white; border: 1px solid #E6E6E6; border-radius: 8px;";

// One package: the name over its description; the whole card takes the click.
class PackageCard : public QWidget {
public:
    PackageCard(const Package& package, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), _onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("LicenseCard"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#LicenseCard { %1 }").arg(kCardStyle));
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 16, 10);
        column->setSpacing(2);
        auto* title = new QLabel(LicensesView::titleOf(package.name), this);
        title->setObjectName(QStringLiteral("LicenseCardTitle"));
        // Left to detect the format, a label would render a name that looks like HTML as markup.
        title->setTextFormat(Qt::PlainText);
        title->setFont(styles::font("Open Sans", styles::getFontSizeExtraLarge()));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
        title->setWordWrap(true);
        auto* subtitle = new QLabel(package.description, this);
        subtitle->setObjectName(QStringLiteral("LicenseCardSubtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kBodyText)));
        subtitle->setWordWrap(true);
        // The width hint is ignored so that a long unbroken word cannot make the column wider than
        // the viewport, where the hidden horizontal scroll bar would leave it out of reach.
        for (QLabel* l : {title, subtitle})
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(title);
        column->addWidget(subtitle);
    }

protected:
    // Accepting the press keeps the mouse grab on the card, so the matching release arrives here
    // instead of at a parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // A release outside the card does nothing, so the user can cancel a click by dragging away.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && _onClick) _onClick();
    }

private:
    std::function<void()> _onClick;
};

void springy(QWidget* viewport) { QScroller::grabGesture(viewport, QScroller::TouchGesture); }
}  // namespace

LicensesView::LicensesView(QWidget* parent) : LicensesView(licensesList(), parent) {}

LicensesView::LicensesView(QList<Package> packages, QWidget* parent)
    : QWidget(parent), _packages(std::move(packages)) {
    setObjectName(routeName());
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("LicensesList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    // The lambda copies `i`, and the list never changes after this loop, so the third card calls
    // open(2) for as long as the page lives.
    for (int i = 0; i < _packages.size(); ++i) {
        auto* card = new PackageCard(
            _packages[i], [this, i] { open(i); }, content);
        _cards << card;
        column->addWidget(card);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    springy(scroll->viewport());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SimplePage(scroll, QT_TRANSLATE_NOOP("softdesk", "Licenses"), {}, this));
}

// Only the first character changes: "zlib" becomes "Zlib", "openSSL" becomes "OpenSSL".
QString LicensesView::titleOf(const QString& name) {
    if (name.isEmpty()) return name;
    return name.left(1).toUpper() + name.mid(1);
}

QWidget* LicensesView::card(int index) const {
    return index >= 0 && index < _cards.size() ? _cards[index] : nullptr;
}

// An index outside the list is ignored. Without a navigator the call ends after logging, before a
// detail page is created that nobody would own.
void LicensesView::open(int index) {
    if (index < 0 || index >= _packages.size()) return;
    const Package& p = _packages[index];
    log.d("LicensesView:open " + p.name);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    // Pushed without a route name.
    navigator->push(QString(), new LicenceDetailPage(titleOf(p.name), p.license));
}

LicenceDetailPage::LicenceDetailPage(QString title, QString licence, QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _licence(std::move(licence)) {
    setObjectName(QStringLiteral("LicenceDetailPage"));
    // A QWidget subclass with its own Q_OBJECT does not paint a style sheet background unless this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#LicenceDetailPage { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 16, 0);
    row->setSpacing(12);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("LicenceDetailBack"));
    back->setAutoRaise(true);
    back->setIcon(kitIcon("arrow_back", styles::kText, 24));
    back->setIconSize({24, 24});
    back->setFixedSize(48, 48);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        if (auto* nav = Navigator::of(this); nav && nav->canPop()) nav->pop();
    });
    // A package name is shown as it stands, never as markup.
    auto* heading = new QLabel(_title, bar);
    heading->setObjectName(QStringLiteral("LicenceDetailTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(styles::font("Open Sans", 20));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    // A long title is cut at the bar's edge instead of widening the page; the stretch of 1 below
    // gives it the width beside the button.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(back);
    row->addWidget(heading, 1);
    column->addWidget(bar);
    auto* frame = new QWidget(this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    auto* card = new QWidget(frame);
    card->setObjectName(QStringLiteral("LicenceCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#LicenceCard { %1 }").arg(kCardStyle));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(5, 5, 5, 5);
    // Plain text, also for a Markdown licence: nothing in it is interpreted.
    _text = new QPlainTextEdit(card);
    _text->setObjectName(QStringLiteral("LicenceText"));
    _text->setReadOnly(true);
    _text->setFrameShape(QFrame::NoFrame);
    _text->setPlainText(_licence);
    _text->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
    _text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                             .arg(styles::css(styles::kBodyText)));
    cardLayout->addWidget(_text);
    frameLayout->addWidget(card);
    // The stretch hands all height below the 56 pixel bar to the text, which scrolls by itself, so
    // no scroll area is needed.
    column->addWidget(frame, 1);
}

}  // namespace softdesk
