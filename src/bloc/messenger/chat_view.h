#pragma once

// The conversation component of both chat pages: the messages from the
// oldest at the top to the newest at the bottom, over an input bar whose
// sends go to the page. In SMS mode the input's label counts characters and
// SMS parts.

#include "bloc/messenger/chat_message.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QPlainTextEdit;

namespace softdesk {

// How many SMS a text takes: GSM 7-bit texts go 160 to one SMS and 153 per
// part beyond; any other text 70 and 67 (UTF-16 code units).
bool isGsmSmsText(const QString& text);
int smsPartsOf(const QString& text);
// "<chars>/<parts> SMS".
QString smsCounterText(const QString& text);

class ChatView : public QWidget {
    Q_OBJECT
public:
    // Called with the new message (author the current user, now, the typed
    // text) and the input; the view clears the input after it returns.
    using OnSend = std::function<void(const ChatMessage& message, QPlainTextEdit* input)>;

    // `messages` newest first, as the chat controllers give them.
    ChatView(ChatUserPtr currentUser, QList<ChatMessage> messages, OnSend onSend, bool isSms,
             QWidget* parent = nullptr);
    ~ChatView() override;

    // A new state of the conversation; the typed text stays.
    void setMessages(QList<ChatMessage> messages);
    const QList<ChatMessage>& messages() const { return _messages; }
    const ChatUserPtr& currentUser() const { return _currentUser; }
    bool isSms() const { return _isSms; }

    QPlainTextEdit* input() const { return _input; }
    QAbstractButton* sendButton() const { return _send; }
    // The input's label as shown now.
    QString inputLabel() const;
    // Sends the typed text, as the send button and Enter do.
    void send();

private:
    ChatUserPtr _currentUser;
    QList<ChatMessage> _messages;
    OnSend _onSend;
    bool _isSms;
    QPlainTextEdit* _input = nullptr;
    QAbstractButton* _send = nullptr;
    QWidget* _list = nullptr;
};

}  // namespace softdesk
