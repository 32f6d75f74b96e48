#pragma once

// The conversation component of both chat pages: the messages from the
// oldest at the top to the newest at the bottom, over an input bar whose
// sends go to the page. In SMS mode the input's label counts characters and
// SMS parts.

#include "bloc/messenger/chat_message.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QPlainTextEdit;

namespace softdesk {

class ChatMessageListWidget;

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
    // The label sits on the outline's top edge (SMS mode, with focus or
    // text); shown at all (it rests inside the outline while the field is
    // empty, and in messenger mode only then).
    bool isInputLabelFloating() const;
    bool isInputLabelShown() const;
    // The input's outline and where its label is drawn, in the outline
    // widget's coordinates.
    QPainterPath inputOutline() const;
    QRectF inputLabelRect() const;
    // The text lines the input is tall now (1 to 11).
    int inputLineCount() const;
    // Sends the typed text, as the send button and Enter do.
    void send();
    // Puts back a message the service did not take: into an empty box as it
    // was, otherwise before what was typed since.
    void restoreUnsent(const QString& text);

    ChatMessageListWidget* messageList() const { return _list; }

    static constexpr int kMaxInputLines = 11;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class InputBox;

    ChatUserPtr _currentUser;
    QList<ChatMessage> _messages;
    OnSend _onSend;
    bool _isSms;
    QPlainTextEdit* _input = nullptr;
    QAbstractButton* _send = nullptr;
    ChatMessageListWidget* _list = nullptr;
    InputBox* _box = nullptr;
    bool _shownOnce = false;
};

}  // namespace softdesk
