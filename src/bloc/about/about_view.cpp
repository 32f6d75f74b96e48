/*
 * Builds a page whose scrolling middle holds the logo, texts and links, with the version and
 * rights lines fixed below it. Two labels act as buttons: the page filters their events, and a
 * left click released inside one leads to copyVersion() or openLicenses(). Going back pops the
 * page from its Navigator and then adds a CheckVersionEvent to the core controller, if there is
 * one. The shown and the copied version both come from versionText(), which turns an exception
 * into an empty string.
 */
#include "bloc/about/about_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "bloc/core/core_bloc.h"
#include "bloc/license/license_view.h"
#include "env/env.h"
#include "services/helpers/str_helper.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

namespace {
// The macro only marks the text for extraction and yields it unchanged, so TrLabel is given the
// source text.
const char* kDescription = QT_TRANSLATE_NOOP("softdesk",
                                             "Communicate with users through the channel that suits them "
                                             "best: by phone or in messengers. All calls and "
                                             "messages are routed to a single interface. Get valuable "
                                             "customer insights. Save about 5 hours of working "
                                             "time per month per manager.");

// The Ignored policy drops the label's own width hint, so a long text wraps to the page's width
// instead of forcing it wider.
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}
}  // namespace

// The year is read once here, so a page left open over New Year keeps the old one.
AboutView::AboutView(QWidget* context, CorePageContext page, QWidget* parent)
    : QWidget(parent), _context(context), _page(page), _year(QDate::currentDate().year()) {
    setObjectName(routeName());
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 8);
    bodyColumn->setSpacing(0);

    _scroll = new QScrollArea(body);
    _scroll->setObjectName(QStringLiteral("AboutScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("AboutContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the white background to this widget; a bare rule would reach its
    // children too.
    content->setStyleSheet(QStringLiteral("#AboutContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);

    column->addSpacing(25);
    auto* logo = new SvgPicture(QStringLiteral("assets/images/logo/logo_big.svg"), 64, std::nullopt,
                                PictureFit::contain, std::nullopt, content);
    logo->setObjectName(QStringLiteral("AboutPicture"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    // The column puts its own 12 between logo and name, so 13 more makes the gap 25, the same as
    // above the logo.
    column->addSpacing(25 - column->spacing());

    auto* name = centred(new QLabel(QStringLiteral("Vexmoor Softdesk"), content));
    name->setObjectName(QStringLiteral("AboutName"));
    name->setFont(styles::font("Open Sans", styles::getFontSizeExtraLarge(), 600));
    column->addWidget(name);

    auto* description = centred(new TrLabel(kDescription, content));
    description->setObjectName(QStringLiteral("AboutDescription"));
    description->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
    column->addWidget(description);

    _terms = new HyperlinkButton(StrHelper::ellipsis(40, trKey("Terms of Use")), Env::termsOfUse(),
                                 styles::kGreen, styles::getFontSizeLarge(), content);
    _terms->setObjectName(QStringLiteral("AboutTerms"));
    column->addWidget(_terms, 0, Qt::AlignHCenter);

    _licenses = new TrLabel(QT_TRANSLATE_NOOP("softdesk", "Licenses"), content);
    _licenses->setObjectName(QStringLiteral("AboutLicenses"));
    _licenses->setToolTip(trKey("Licenses"));
    QFont linkFont = styles::font("Open Sans", styles::getFontSizeLarge());
    linkFont.setUnderline(true);
    _licenses->setFont(linkFont);
    _licenses->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kGreen)));
    _licenses->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter() looks for the mouse release.
    _licenses->installEventFilter(this);
    column->addWidget(_licenses, 0, Qt::AlignHCenter);

    _feedback = new HyperlinkButton(trKey("Leave feedback"), Env::support(), styles::kGreen,
                                    styles::getFontSizeLarge(), content);
    _feedback->setObjectName(QStringLiteral("AboutFeedback"));
    column->addWidget(_feedback, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The content has its layout by now, which QScrollArea needs to show it; the area takes
    // ownership of the widget.
    _scroll->setWidget(content);
    bodyColumn->addWidget(_scroll, 1);

    // Outside the scrolling part.
    _version = centred(new QLabel(versionText(), body));
    _version->setObjectName(QStringLiteral("AboutVersion"));
    // Without this, a version string that looks like markup would be shown as rich text.
    _version->setTextFormat(Qt::PlainText);
    _version->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
    _version->setCursor(Qt::PointingHandCursor);
    _version->installEventFilter(this);
    bodyColumn->addWidget(_version);
    auto* rights = centred(new QLabel(QStringLiteral("\u00A9 %1 Vexmoor").arg(_year), body));
    rights->setObjectName(QStringLiteral("AboutRights"));
    rights->setTextFormat(Qt::PlainText);
    rights->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
    bodyColumn->addWidget(rights);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SimplePage(
        body, QT_TRANSLATE_NOOP("softdesk", "About"), [this] { goBack(); }, this));
}

// Reads the version anew on each call. An exception is logged as a warning and not passed on, so
// the constructor can still build the page when the version cannot be had.
QString AboutView::versionText() {
    try {
        return appVersion().fullName();
    } catch (...) {
        log.w("AboutView:versionText", ErrorInfo::fromCurrentException());
        return {};
    }
}

void AboutView::copyVersion(QWidget* context) {
    log.d("AboutView:copyVersion");
    QGuiApplication::clipboard()->setText(versionText());
    // After the frame, as the click's own repaint comes first.
    QPointer<QWidget> guard = context;
    QTimer::singleShot(0, context, [guard] {
        if (guard) SnackBarInfo::show(guard, trKey("Version copied to clipboard"));
    });
}

void AboutView::goBack() {
    log.d("AboutView:goBack");
    // Taken before the pop: no member is read after it, so the order holds even if popping
    // destroys the page.
    CoreBloc* core = _page.core;
    // Pops only while this page is on top, so a late call cannot close another page. The version
    // check is added either way.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this)
        navigator->pop();
    if (core) core->add(CheckVersionEvent{});
}

void AboutView::openLicenses() {
    log.d("AboutView:openLicenses");
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(LicensesView::routeName(), new LicensesView);
}

bool AboutView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The filter is installed only on the two labels, so the cast to QWidget holds.
        auto* widget = static_cast<QWidget*>(watched);
        // The label that got the press also gets the release, even when the pointer has left it. A
        // release at (-3, 5) lies outside the rect, so dragging off the label cancels the click.
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            if (watched == _version) copyVersion(this);
            if (watched == _licenses) openLicenses();
        }
    }
    // The event is passed on after the action, so the label still handles its own release.
    return QWidget::eventFilter(watched, event);
}

}  // namespace softdesk
