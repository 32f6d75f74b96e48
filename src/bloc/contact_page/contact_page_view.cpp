/*
 * Shows one colleague's details as a column of rows and turns a tap on a number into an event for
 * the call engine. route() finds the navigator and the engine from the host widget and pushes the
 * page, whose content is built once, in the constructor. The rows carry closures that lead to
 * _onItemTab or _copy, so the choice between transferring and dialling is made at the tap, from
 * the mode flags in _args. The host and the engine may both go away while the page is open, which
 * is why they are held by QPointer and checked before use.
 */
#include "bloc/contact_page/contact_page_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/tile/tile_call_rules.h"
#include "bloc/contact_page/contact_info_row_widget.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/elements/list_separator.h"
#include "ui/helpers/clipboard_helper.h"
#include "ui/helpers/uri_helper.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QUrl>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// Nothing reads this array. It marks the strings for Qt's lupdate, which cannot see a key that
// reaches the translation as a variable, as the one given to _copy does.
[[maybe_unused]] const char* const kContactPageTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Transfer to"),
    QT_TRANSLATE_NOOP("softdesk", "New call"),
    QT_TRANSLATE_NOOP("softdesk", "Contact Info"),
    QT_TRANSLATE_NOOP("softdesk", "SIP"),
    QT_TRANSLATE_NOOP("softdesk", "EXTERNAL SIP"),
    QT_TRANSLATE_NOOP("softdesk", "PHONE"),
    QT_TRANSLATE_NOOP("softdesk", "UNKNOWN"),
    QT_TRANSLATE_NOOP("softdesk", "Number copied to clipboard"),
    QT_TRANSLATE_NOOP("softdesk", "Email copied to clipboard")};

QIcon pageGlyph(const QString& text) {
    // A single character is drawn at 34 and longer text at 20; the "#", "?" and "@" of this page
    // all get 34.
    return glyphIcon(text, QColor::fromRgba(0xFF979797), text.size() > 1 ? 20 : 34);
}

}  // namespace

// The parameter is moved into _args, so the body must read _args: args is left moved-from.
ContactPageView::ContactPageView(ContactPageArgs args, QWidget* hostContext, VoIPBloc* voip, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _hostContext(hostContext), _voip(voip) {
    setObjectName(QStringLiteral("ContactPageView"));
    const Employee& employee = _args.employee;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("ContactPageContent"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the object, so the white background does not cascade to the labels and
    // rows inside.
    content->setStyleSheet(QStringLiteral("#ContactPageContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);
    // Any status other than online gets the red avatar, not just an explicit offline.
    const bool online = employee.status == EmployeeStatus::online;
    auto* avatar = new ContactAvatarWidget(employee.initials(), 100,
                                           QColor::fromRgba(online ? 0xFF4BAE50 : 0xFFEB5757), content);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto* name = new QLabel(employee.fio, content);
    name->setObjectName(QStringLiteral("contactName"));
    // With QLabel's default format a name that looks like markup would be rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(styles::font("Roboto", styles::getFontSizeExtraLarge()));
    column->addWidget(name);

    const int contactLength = styles::getEllipsisContactLength();
    QList<ContactInfoRowWidget*> rows;
    const QString ext = employee.extensionNumber;
    // An empty function stands for a row without a tap action. On the user's own page the
    // extension never gets one, whatever the mode, unlike the contacts below.
    rows << new ContactInfoRowWidget(
        pageGlyph(QStringLiteral("#")), QStringLiteral("EXT. NUMBER"), ext, 42,
        _args.isCurrentUser ? std::function<void()>() : [this, ext] { _onItemTab(ext); },
        [this, ext] {
            // The copy holds the cleared number, while the row shows and dials the extension as
            // stored.
            _copy(TransformerHelper::clearedPhoneNumber(ext), QStringLiteral("Number copied to clipboard"));
        });
    // A copy, so the additional contacts can be appended after the main ones without changing the
    // employee.
    std::vector<EmployeeContact> contacts = employee.directions->main;
    contacts.insert(contacts.end(), employee.directions->additional.begin(),
                    employee.directions->additional.end());
    for (const EmployeeContact& c : contacts) {
        QIcon icon;
        QString caption;
        QString shown = c.direction;
        switch (c.type) {
        case EmployeeContactType::sip:
            icon = kitIcon(QStringLiteral("dialpad"), styles::kGrey, 24);
            caption = trKey("SIP");
            break;
        case EmployeeContactType::outerSip:
            icon = kitIcon(QStringLiteral("phone_forwarded"), styles::kGrey, 24);
            caption = trKey("EXTERNAL SIP");
            break;
        case EmployeeContactType::phone:
            icon = kitIcon(QStringLiteral("call"), styles::kGrey, 24);
            caption = trKey("PHONE");
            // The formatting is for display alone; tap and copy both use the stored direction.
            shown = TransformerHelper::prettyDirectionTransformer(c.direction);
            break;
        case EmployeeContactType::unknown:
            icon = pageGlyph(QStringLiteral("?"));
            caption = trKey("UNKNOWN");
            break;
        }
        // When transferring or making a new call every contact can be tapped, even an unknown kind
        // or the user's own. Otherwise the kind must be known and the page must be a colleague's:
        // an "unknown" contact is inert in "Contact Info" but works in "Transfer to".
        const bool acts = _args.isTransferCall || _args.isNewCall ||
                          (c.type != EmployeeContactType::unknown && !_args.isCurrentUser);
        // The closures outlive the constructor and its local list, so they need their own string
        // and not the reference c.
        const QString direction = c.direction;
        rows << new ContactInfoRowWidget(
            icon, caption, shown, contactLength,
            acts ? std::function<void()>([this, direction] { _onItemTab(direction); })
                 : std::function<void()>(),
            [this, direction] { _copy(direction, QStringLiteral("Number copied to clipboard")); });
    }
    if (!employee.email.isEmpty()) {
        const QString email = employee.email;
        QPointer<ContactPageView> self(this);
        rows << new ContactInfoRowWidget(
            pageGlyph(QStringLiteral("@")), QStringLiteral("EMAIL"), email, contactLength,
            [self, email] {
                // The address is the link's path, encoded: it adds no header.
                QUrl url;
                url.setScheme(QStringLiteral("mailto"));
                // An address like a?cc=b ends up as mailto:a%3Fcc=b, still a single path.
                url.setPath(email);
                if (self) UriHelper::launch(self, url.toString(QUrl::FullyEncoded));
            },
            [this, email] { _copy(email, QStringLiteral("Email copied to clipboard")); });
    }
    for (int i = 0; i < rows.size(); ++i) {
        // Separators go between rows, so five rows get four.
        if (i > 0) column->addWidget(SectionDivider(content));
        rows[i]->setParent(content);
        column->addWidget(rows[i]);
    }
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollBarWidget(content);
    // The viewport is painted white as well, so that any area the content leaves uncovered matches
    // it.
    scroll->viewport()->setAutoFillBackground(true);
    {
        QPalette palette = scroll->viewport()->palette();
        palette.setColor(QPalette::Window, Qt::white);
        scroll->viewport()->setPalette(palette);
    }
    layout->addWidget(new SimplePage(scroll, titleText()));
}

void ContactPageView::route(QWidget* hostContext, const ContactPageArgs& args) {
    log.d("ContactPageView:route");
    Navigator* navigator = hostContext ? Navigator::of(hostContext) : nullptr;
    if (!navigator) return;
    // Without a shell the page still opens with a null engine: copying works, and taps on numbers
    // end at the first check in _onItemTab.
    const std::optional<CorePageContext> shell = CallView::contextOf(hostContext);
    navigator->push(QStringLiteral("ContactPageView"),
                    new ContactPageView(args, hostContext, shell ? shell->voip : nullptr));
}

// Transfer wins when both flags are set, the same order in which _onItemTab decides.
QString ContactPageView::titleText() const {
    if (_args.isTransferCall) return QStringLiteral("Transfer to");
    if (_args.isNewCall) return QStringLiteral("New call");
    return QStringLiteral("Contact Info");
}

// The search is recursive, which is how it reaches rows nested inside the scroll area.
QList<ContactInfoRowWidget*> ContactPageView::rows() const { return findChildren<ContactInfoRowWidget*>(); }

void ContactPageView::_copy(const QString& text, const QString& messageKey) {
    log.d("ContactPageView:_copy");
    copyToClipboard(this, text, messageKey);
}

// Climbs from the host itself through its parents and closes the nearest overlay only, so an outer
// one stays open. Does nothing when the host is gone or was not in a sheet.
void ContactPageView::_closeHostSheet() {
    for (QWidget* w = _hostContext; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<ModalOverlay*>(w)) {
            sheet->close();
            return;
        }
    }
}

void ContactPageView::_onItemTab(const QString& number) {
    log.d("ContactPageView:_onItemTab");
    if (!_voip || _voip->isClosed()) return;
    Navigator* navigator = Navigator::of(this);
    if (_args.isTransferCall) {
        // Every contact of the page transfers, an away colleague's mobile or
        // external number too, whatever the number of calls: the engine
        // hands the call over or reports why not.
        // Not translated: the same words in every language.
        SnackBarInfo::show(this, QStringLiteral("Transfer to ") + number);
        _voip->add(BlindTransferVoipEvent{number});
        _closeHostSheet();
        if (navigator) navigator->removeRoute(this);
        return;
    }
    // This limit applies to dialling alone, as the transfer branch has already returned. On
    // refusal the page and its sheet stay open, so the user can try again.
    if (!tile_call_rules::canDial(_voip->state())) {
        SnackBarAlert::show(this, trKey("You have reached maximum active calls"));
        return;
    }
    _voip->add(CallTheNumberVoipEvent{number, QString(), ExtendedCallTypes::outgoing});
    // From plain "Contact Info" a host sheet is left open and just the page goes. The page is
    // removed last, since nothing here may touch it afterwards.
    if (_args.isNewCall) _closeHostSheet();
    if (navigator) navigator->removeRoute(this);
}

}  // namespace softdesk
