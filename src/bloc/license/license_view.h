#pragma once

// The licences of the packages the application is built with: one card per
// package; a click shows its licence text.

#include "bloc/license/licenses_list.h"

#include <QWidget>

class QListWidget;
class QPlainTextEdit;

namespace softdesk {

class LicensesView : public QWidget {
    Q_OBJECT
public:
    explicit LicensesView(QWidget* parent = nullptr);
    // A list other than the build's own (tests).
    explicit LicensesView(QList<Package> packages, QWidget* parent = nullptr);

    static QString routeName() { return QStringLiteral("LicensesView"); }
    // A package name as its card shows it: the first character upper case.
    static QString titleOf(const QString& name);

    const QList<Package>& packages() const { return _packages; }
    // Opens the licence of the package at `index`, as a click does.
    void open(int index);
    QWidget* card(int index) const;

private:
    QList<Package> _packages;
    QList<QWidget*> _cards;
};

class LicenceDetailPage : public QWidget {
    Q_OBJECT
public:
    LicenceDetailPage(QString title, QString licence, QWidget* parent = nullptr);

    const QString& title() const { return _title; }
    const QString& licence() const { return _licence; }
    QPlainTextEdit* text() const { return _text; }

private:
    QString _title;
    QString _licence;
    QPlainTextEdit* _text = nullptr;
};

}  // namespace softdesk
