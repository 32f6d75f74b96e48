#pragma once

// The about page: the product, its links, the licences and the running
// version, which a click copies. Leaving it by its back arrow asks the
// server for a newer version.

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace softdesk {

class HyperlinkButton;

class AboutView : public QWidget {
    Q_OBJECT
public:
    // `context` is the opener (inside the shell); `page` reaches the shell's
    // controller for the version check.
    AboutView(QWidget* context, CorePageContext page, QWidget* parent = nullptr);

    static QString routeName() { return QStringLiteral("AboutView"); }
    // The running version as the page shows and copies it; empty before the
    // version is known.
    static QString versionText();
    // Copies the version and tells so (the click on the version, here and on
    // the settings menu).
    static void copyVersion(QWidget* context);

    QLabel* version() const { return _version; }
    QLabel* licensesLink() const { return _licenses; }
    HyperlinkButton* termsLink() const { return _terms; }
    HyperlinkButton* feedbackLink() const { return _feedback; }
    int year() const { return _year; }

    void goBack();
    void openLicenses();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _context;
    CorePageContext _page;
    int _year;
    QScrollArea* _scroll = nullptr;
    QLabel* _version = nullptr;
    QLabel* _licenses = nullptr;
    HyperlinkButton* _terms = nullptr;
    HyperlinkButton* _feedback = nullptr;
};

}  // namespace softdesk
