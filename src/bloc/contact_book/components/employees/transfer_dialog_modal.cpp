/*
 * Lets the user add a note to the transfer of a dialog to a colleague, then hands both to the chat
 * that asked for it. The free function at the end is the way in: it finds the picker sheet around
 * the pressed button, opens the widget in its own overlay and tells it of both. Each edit of the
 * message passes through one slot, which keeps the text, the Send button and the field's height in
 * step. Sending queues an event on the host controller and closes both overlays; cancelling closes
 * only the dialog.
 */
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/messenger/messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "ui/buttons/custom_button.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QtMath>

namespace softdesk {

namespace {

// QT_TRANSLATE_NOOP marks these keys for Qt's translation tools. The trKey calls below look up the
// same strings, so a changed key has to change in both places.
[[maybe_unused]] const char* const kTransferDialogModalTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Accompanying message"),
    QT_TRANSLATE_NOOP("softdesk", "Accompanying_message_text"),
    QT_TRANSLATE_NOOP("softdesk", "Enter the text"), QT_TRANSLATE_NOOP("softdesk", "Send"),
    QT_TRANSLATE_NOOP("softdesk", "Cancel")};

constexpr int kTransferDialogMaxLines = 6;
// Also taken off twice when the room for the buttons is worked out, so the margins and that sum
// stay in step.
constexpr int kTransferDialogPadding = 24;

// The key's text with its named argument filled in. The name is written
// into the translated text as it stands: replacing the one placeholder (not
// QString::arg) leaves a name that itself holds "%1" or "{...}" untouched.
QString accompanyingMessageText(const QString& fio) {
    QString text = trKey(QStringLiteral("Accompanying_message_text"));
    text.replace(QStringLiteral("{toManagerFio}"), fio);
    return text;
}

}  // namespace

TransferDialogModal::TransferDialogModal(QString dialogId, QObject* hostBloc, QString fio, QString tarnId,
                                         QWidget* parent)
    : QWidget(parent),
      _dialogId(std::move(dialogId)),
      _hostBloc(hostBloc),
      _fio(std::move(fio)),
      _tarnId(std::move(tarnId)) {
    setObjectName(QStringLiteral("TransferDialogModal"));
    // A plain QWidget subclass paints its style sheet background only with this attribute. The id
    // selector below keeps the white box and its rounding off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#TransferDialogModal { background: white; border-radius: 8px; }"));
    // At most 420 pixels, else the display less 32: a 360 pixel display gives 328.
    const int width = qMin(420, int(styles::displayWidth()) - 32);
    setFixedWidth(width);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kTransferDialogPadding, kTransferDialogPadding, kTransferDialogPadding, 12);
    column->setSpacing(12);
    auto* title = new QLabel(trKey(QStringLiteral("Accompanying message")), this);
    title->setObjectName(QStringLiteral("transferDialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(styles::font(QStringLiteral("Open Sans"), styles::getFontSizeExtraLarge()));
    column->addWidget(title);
    _subtitle = new QLabel(accompanyingMessageText(_fio), this);
    _subtitle->setObjectName(QStringLiteral("transferDialogSubtitle"));
    // QLabel would otherwise guess the format, and a name holding something like "<b>" would be
    // drawn as markup instead of being shown as written.
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setWordWrap(true);
    _subtitle->setFont(styles::font(QStringLiteral("Open Sans"), styles::getFontSizeMedium()));
    _subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kBodyText)));
    column->addWidget(_subtitle);

    _message = new QPlainTextEdit(this);
    _message->setObjectName(QStringLiteral("transferDialogMessage"));
    _message->setPlaceholderText(trKey(QStringLiteral("Enter the text")));
    _message->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeMedium()));
    // Tab moves on to the buttons instead of being typed into the note.
    _message->setTabChangesFocus(true);
    _message->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %1; border-radius: 4px; "
                       "padding: 6px; } QPlainTextEdit:focus { border: 2px solid %2; }")
            .arg(styles::css(styles::kGrey), styles::css(styles::kGreen)));
    column->addWidget(_message);
    connect(_message, &QPlainTextEdit::textChanged, this, [this] { _onTextChanged(); });

    _send = new PrimaryButtonWithoutBg(
        trKey(QStringLiteral("Send")), [this] { onSend(); }, false, styles::getFontSizeLarge(), this);
    _send->setObjectName(QStringLiteral("transferDialogSend"));
    _cancel = new CancelButtonWithoutBg(
        trKey(QStringLiteral("Cancel")), [this] { onCancel(); }, true, styles::getFontSizeLarge(), this);
    _cancel->setObjectName(QStringLiteral("transferDialogCancel"));
    // Side by side at the end when both fit; one over the other in a
    // narrow window, so neither gets smaller than its 160 pixels.
    const bool sideBySide = width - 2 * kTransferDialogPadding >= 2 * 160 + 8;
    // At the full width, 420 - 48 = 372 pixels hold the 328 that two buttons and their gap need.
    // At a width of 328 only 280 are left, so they are stacked. The switch comes at a width of
    // 376.
    auto* actions = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    actions->setSpacing(sideBySide ? 8 : 0);
    if (sideBySide) actions->addStretch(1);
    actions->addWidget(_send, 0, Qt::AlignRight);
    actions->addWidget(_cancel, 0, Qt::AlignRight);
    column->addLayout(actions);
    // Sets the first height and turns Send off for the empty field. It has to follow the creation
    // of both the field and the Send button, as the slot uses them.
    _onTextChanged();
}

QString TransferDialogModal::subtitleText() const { return _subtitle->text(); }

void TransferDialogModal::setOverlays(ModalOverlay* dialog, ModalOverlay* sheet) {
    _dialogOverlay = dialog;
    _sheetOverlay = sheet;
}

// onSend reads only the stored text and flag, never the field itself, so it relies on this having
// run after the last edit.
void TransferDialogModal::_onTextChanged() {
    _text = _message->toPlainText();
    // The text is not trimmed: a single space or line break already enables Send and goes out as
    // typed.
    _isSendEnabled = !_text.isEmpty();
    _send->setEnabled(_isSendEnabled);
    // The field grows with its text up to six lines, then scrolls.
    const int lines = qBound(1, int(qCeil(_message->document()->documentLayout()->documentSize().height())),
                             kTransferDialogMaxLines);
    // Padding of 6 and a border of 2, above and below, make 16, plus the document's own margin
    // twice. The thicker border of the focused field is counted, so the height need not change
    // with the focus.
    const int frame = 2 * (6 + 2) + int(_message->document()->documentMargin() * 2);
    // The layout of a QPlainTextEdit reports its document height in lines, not pixels, hence the
    // multiplication. With a line spacing of 20, two lines give 40 plus the frame, and ten are
    // held at six, 120 plus the frame.
    _message->setFixedHeight(lines * _message->fontMetrics().lineSpacing() + frame);
}

void TransferDialogModal::onSend() {
    log.d("TransferDialogModal:onSend");
    // The method is public, so the button being disabled is not enough. With no text nothing is
    // sent and the dialog stays open.
    if (!_isSendEnabled) return;
    // The host comes as a plain QObject, and its real type picks the event. A host already
    // destroyed reads as null, fails both casts and ends in the warning.
    if (auto* chat = dynamic_cast<MessengerDialogChatBloc*>(_hostBloc.data())) {
        if (!chat->isClosed()) chat->add(MessengerDialogChatTransferDialogEvent{_dialogId, _tarnId, _text});
    } else if (auto* sms = dynamic_cast<SMSMessengerDialogChatBloc*>(_hostBloc.data())) {
        if (!sms->isClosed()) sms->add(SMSMessengerDialogChatTransferDialogEvent{_dialogId, _tarnId, _text});
    } else {
        log.w("TransferDialogModal:onSend", "the picker's host is no chat: nothing sent");
    }
    // Back in the chat: the dialog, then the picker sheet under it.
    const QPointer<QWidget> sheet = _sheetOverlay;
    // Closing the dialog may take this widget and its members with it. That is why the sheet was
    // copied to a local pointer first, and why nothing from here on may touch a member.
    if (auto* dialog = qobject_cast<ModalOverlay*>(_dialogOverlay.data())) dialog->close();
    if (auto* picker = qobject_cast<ModalOverlay*>(sheet.data())) picker->close();
}

void TransferDialogModal::onCancel() {
    log.d("TransferDialogModal:onCancel");
    // The picker sheet stays open, so another colleague can be chosen.
    if (auto* dialog = qobject_cast<ModalOverlay*>(_dialogOverlay.data())) dialog->close();
}

ModalOverlay* transferDialogModal(QWidget* context, const QString& dialogId, QObject* hostBloc,
                                  const QString& fio, const QString& tarnId) {
    log.d("transferDialogModal");
    if (!context) return nullptr;
    ModalOverlay* sheet = nullptr;
    // The walk starts at the button itself and stops at the nearest overlay. When there is none
    // the sheet stays null, and sending closes just the dialog.
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<ModalOverlay*>(w)) {
            sheet = overlay;
            break;
        }
    }
    auto* modal = new TransferDialogModal(dialogId, hostBloc, fio, tarnId);
    ModalOverlay* overlay = ModalOverlay::open(context, modal, ModalOverlay::Placement::dialog, true);
    // Possible only now, since the dialog's overlay does not exist before open returns.
    modal->setOverlays(overlay, sheet);
    modal->messageField()->setFocus();
    return overlay;
}

}  // namespace softdesk
