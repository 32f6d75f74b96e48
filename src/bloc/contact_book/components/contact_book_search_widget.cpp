/*
 * Links a text field with the shared search text in both directions and sends typed text to the
 * bloc after a quiet time. Typing goes to the controller first and then through the debouncer,
 * while a change of the controller only updates the field. No loop arises, because setText on a
 * line edit does not emit textEdited.
 */
#include "bloc/contact_book/components/contact_book_search_widget.h"

#include "base/app_logs.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "ui/form/search.h"

#include <QHBoxLayout>
#include <QPointer>

namespace softdesk {

namespace {

int& debounceSetting() {
    static int ms = ContactBookSearchWidget::kDefaultDebounceMs;
    return ms;
}

// The shortest text worth a search; an empty text clears it.
constexpr int kMinSearchLength = 3;

}  // namespace

bool ContactBookSearchWidget::isSearchText(const QString& text) {
    // Nothing is trimmed, so blanks count: "ab " passes and "ab" does not.
    return text.isEmpty() || text.size() >= kMinSearchLength;
}

void ContactBookSearchWidget::setDebounceMs(int ms) { debounceSetting() = ms; }
int ContactBookSearchWidget::debounceMs() { return debounceSetting(); }

ContactBookSearchWidget::ContactBookSearchWidget(const ContactBookTabArgs& args, HostRedraw redraw,
                                                 QWidget* parent)
    : QWidget(parent), _args(args), _redraw(redraw), _search(new Search({}, this)), _debouncer(debounceMs()) {
    setObjectName(QStringLiteral("ContactBookSearch"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_search);
    if (_args.searchController) {
        field()->setText(_args.searchController->text());
        connect(_args.searchController, &SearchTextController::textChanged, this,
                [this](const QString& text) {
                    // The user's own typing comes back through the controller; setting the same
                    // text again would move the cursor to the end.
                    if (field()->text() != text) field()->setText(text);
                });
    }
    // Only the user's own typing here sends a search; a text arriving from
    // another tab's field was sent by that tab.
    connect(field(), &QLineEdit::textEdited, this, [this](const QString& text) { onEdited(text); });
}

QLineEdit* ContactBookSearchWidget::field() const { return _search->field(); }

void ContactBookSearchWidget::onEdited(const QString& text) {
    if (_args.searchController) _args.searchController->setText(text);
    if (isSearchText(text)) {
        // The bloc may be gone when the wait ends, so the delayed call holds a guarded pointer.
        QPointer<ContactBookBloc> bloc(_args.bloc);
        // Empty for atOnce, so that mode does not redraw a second time after the send.
        auto hostState = _redraw == HostRedraw::afterSend ? _args.setHostState : std::function<void()>();
        _debouncer.run([bloc, text, hostState] {
            log.d("ContactBookSearchWidget:onEdited: search sent");
            if (bloc && !bloc->isClosed()) bloc->add(ContactBookClientsSearchEvent{text});
            if (hostState) hostState();
        });
    }
    // Runs on each edit, also for texts too short to send, and before the delayed search goes out.
    if (_redraw == HostRedraw::atOnce && _args.setHostState) _args.setHostState();
}

}  // namespace softdesk
