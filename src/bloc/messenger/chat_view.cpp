#include "bloc/messenger/chat_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

bool isGsmSmsText(const QString& text) {
    static const QRegularExpression gsm(QStringLiteral(
        u"^[@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1bÆæßÉ !\"#%&()*+,\\-./0-9:;<=>?A-ZÄÖÑÜ§¿a-zäöñüà^{}\\[\\]~|]*$"));
    return gsm.match(text).hasMatch();
}

int smsPartsOf(const QString& text) {
    const int length = int(text.size());
    const bool gsm = isGsmSmsText(text);
    const int partSize = gsm ? (length <= 160 ? 161 : 153) : (length <= 70 ? 71 : 67);
    return (length + partSize - 1) / partSize;
}

QString smsCounterText(const QString& text) {
    return QStringLiteral("%1/%2 SMS").arg(text.size()).arg(smsPartsOf(text));
}

ChatView::ChatView(ChatUserPtr currentUser, QList<ChatMessage> messages, OnSend onSend, bool isSms,
                   QWidget* parent)
    : QWidget(parent), _currentUser(std::move(currentUser)), _onSend(std::move(onSend)), _isSms(isSms) {
    setObjectName(QStringLiteral("ChatView"));
    auto* layout = new QVBoxLayout(this);
    _list = new QListWidget(this);
    layout->addWidget(_list, 1);
    _input = new QPlainTextEdit(this);
    layout->addWidget(_input);
    auto* send = new QToolButton(this);
    send->setText(QStringLiteral(">"));
    connect(send, &QToolButton::clicked, this, [this] { this->send(); });
    _send = send;
    layout->addWidget(_send);
    setMessages(std::move(messages));
}

ChatView::~ChatView() = default;

void ChatView::setMessages(QList<ChatMessage> messages) {
    _messages = std::move(messages);
    auto* list = static_cast<QListWidget*>(_list);
    list->clear();
    for (auto it = _messages.crbegin(); it != _messages.crend(); ++it)
        list->addItem(it->text);
}

QString ChatView::inputLabel() const {
    const QString text = _input->toPlainText();
    if (_isSms && !text.isEmpty()) return smsCounterText(text);
    return trKey(QStringLiteral("Write message")) + QStringLiteral(" ...");
}

void ChatView::send() {
    const QString text = _input->toPlainText();
    if (text.isEmpty()) return;
    log.d("ChatView:send");
    const ChatMessage message{_currentUser, QDateTime::currentDateTime(), text};
    if (_onSend) _onSend(message, _input);
    _input->clear();
}

}  // namespace softdesk
