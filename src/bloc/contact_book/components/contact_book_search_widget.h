#pragma once

#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "services/debouncer.h"

class QLineEdit;

namespace softdesk {

class Search;

// The search field of a tab, on the book's shared search text. What the
// user types is sent to the controller once typing has stopped for the
// debounce time, when the text is empty or has at least three characters;
// one or two characters send nothing. A text typed in another tab appears
// here without being sent again. Removing the field cancels a pending send.
class ContactBookSearchWidget : public QWidget {
    Q_OBJECT
public:
    // When the host is asked to redraw: after the send (the Clients tab) or
    // at once on every change (the other tabs).
    enum class HostRedraw { afterSend, atOnce };

    ContactBookSearchWidget(const ContactBookTabArgs& args, HostRedraw redraw, QWidget* parent = nullptr);

    Search* search() const { return _search; }
    QLineEdit* field() const;
    bool isPending() const { return _debouncer.isPending(); }
    // Drops a search waiting to be sent.
    void cancelPending() { _debouncer.cancel(); }
    // A text that is sent: the empty one, or one of at least three characters.
    static bool isSearchText(const QString& text);

    static constexpr int kDefaultDebounceMs = 750;
    // The quiet time of the fields made from now on (tests shorten it).
    static void setDebounceMs(int ms);
    static int debounceMs();

private:
    void onEdited(const QString& text);

    ContactBookTabArgs _args;
    HostRedraw _redraw;
    Search* _search;
    Debouncer _debouncer;
};

}  // namespace softdesk
