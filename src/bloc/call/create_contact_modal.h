#pragma once

#include "models/telephony_data.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace softdesk {

class ContactBookView;
class ModalOverlay;

// The body of the "Select action" sheet: a new client from the caller's
// number, or the number added to a client picked from the contact book.
class CreateContactSheet : public QWidget {
    Q_OBJECT
public:
    CreateContactSheet(QWidget* opener, QWidget* callScreen, bool crmIntegration, QString number,
                       long long projectId, TelephonyData record, QWidget* parent = nullptr);

    bool isSelecting() const { return _selecting; }
    QString titleText() const;
    QToolButton* backButton() const { return _back; }
    QToolButton* createButton() const { return _create; }
    QToolButton* addButton() const { return _add; }
    QWidget* contactBookSlot() const { return _book; }
    // The picker, made when "Add to existing" is first chosen.
    ContactBookView* contactBook() const { return _contactBook; }
    // The visitor id a new client gets: the record's only for a number of
    // more than 5 characters.
    QString visitorId() const;

signals:
    void done();

private:
    void _setSelecting(bool selecting);
    void _onCreate();

    QPointer<QWidget> _opener;
    QPointer<QWidget> _callScreen;
    bool _crmIntegration;
    QString _number;
    long long _projectId;
    TelephonyData _record;
    bool _selecting = false;
    QToolButton* _back;
    QLabel* _title;
    QWidget* _actions;
    QToolButton* _create;
    QToolButton* _add;
    QWidget* _book;
    ContactBookView* _contactBook = nullptr;
};

ModalOverlay* createContact(QWidget* opener, QWidget* callScreen, bool crmIntegration, const QString& number,
                            long long projectId, const TelephonyData& record);

}  // namespace softdesk
