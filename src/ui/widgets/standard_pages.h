#pragma once

#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace softdesk {

class TrLabel;
class PrimaryButton;

// Illustrations of the standard states.
inline constexpr const char* kEmptyIllustration = "assets/images/mascot/empty.svg";
inline constexpr const char* kErrorIllustration = "assets/images/mascot/error.svg";
inline constexpr const char* kNoDataIllustration = "assets/images/mascot/no_data.svg";

// The frame of every secondary page: a white app bar with the translated
// title and a back arrow, the body under it. Without a handler the arrow
// returns to the previous page and shows only when there is one.
class SimplePage : public QWidget {
    Q_OBJECT
public:
    SimplePage(QWidget* body, const QString& titleKey, std::function<void()> returnButtonHandler = {},
               QWidget* parent = nullptr);

    QWidget* body() const { return _body; }
    TrLabel* title() const { return _title; }
    QToolButton* backButton() const { return _back; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _body;
    TrLabel* _title;
    QToolButton* _back;
    std::function<void()> _returnButtonHandler;
};

// The error state: the illustration, the translated text (selectable) and
// the "Reload" button.
class ErrorPage : public QWidget {
    Q_OBJECT
public:
    // The text of a list or page whose data could not be read.
    static const char* const kLoadErrorText;

    // Reload runs `onReload`; so does the return of the hosts it waits for:
    // those of its own hosts (`setHosts`; every host when none are given)
    // that did not answer when it was shown. A page covered by another one
    // when they return reloads as soon as it is shown again; a page its own
    // view has put away (an old error page of a stack) does not.
    ErrorPage(const QString& textKey, std::function<void()> onReload, QWidget* parent = nullptr);
    TrLabel* text() const { return _text; }
    PrimaryButton* reloadButton() const { return _reload; }
    // The hosts (or addresses on them) whose data the page shows.
    void setHosts(const QStringList& hostsOrUrls);
    const QStringList& hosts() const { return _hosts; }
    // The hosts whose return reloads the page.
    const QStringList& waitingFor() const { return _waitingFor; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void reloadLater();
    void onHostReturned(const QString& host);

    std::function<void()> _onReload;
    QStringList _hosts;
    QStringList _waitingFor;
    // Its hosts came back while it was covered: it reloads when shown.
    bool _due = false;
    TrLabel* _text;
    PrimaryButton* _reload;
};

// The empty state, vertically centred in a scroll view with a scrollbar.
class EmptyPage : public QScrollArea {
    Q_OBJECT
public:
    explicit EmptyPage(const QString& textKey, QWidget* parent = nullptr);
    TrLabel* text() const { return _text; }

private:
    TrLabel* _text;
};

// The no-data state; the text is shown as given, untranslated.
class NoDataView : public QWidget {
    Q_OBJECT
public:
    explicit NoDataView(const QString& text, QWidget* parent = nullptr);
};

// A section without its page yet.
class ComingSoon : public QWidget {
    Q_OBJECT
public:
    explicit ComingSoon(QWidget* parent = nullptr);
};

// The child in a scroll view whose scrollbar is always shown.
class ScrollBarWidget : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollBarWidget(QWidget* child, QWidget* parent = nullptr);
};

// Two columns of equal width of label cards: the translated label over the
// value, each card in the label's colour.
class TwoColumns : public QWidget {
    Q_OBJECT
public:
    using Entries = QList<QPair<QString, QString>>;  // label key, value, in order
    TwoColumns(const Entries& left, const Entries& right, QWidget* parent = nullptr);
};

}  // namespace softdesk
