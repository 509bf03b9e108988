#pragma once

#include <QDate>
#include <QString>

struct ContactRecord;

// One postal and telephone block of a contact, in the order of the contacts file.
struct ContactAddress
{
    QString address;
    QString address2;
    QString address3;
    QString town;
    QString county;
    QString postcode;
    QString country;
    QString phone;
    QString fax;
    QString mobile;
    QString url;
    QString email;

    bool operator==(const ContactAddress &other) const = default;
};

namespace ContactFlag {
enum : quint32 {
    DistributionList = 0x01, // address names a text file of member addresses
    Folder = 0x02,           // firstName is the folder's name
    Automatic = 0x04,        // made from an address; shown under "Automatically created contacts"
    SharedDetails = 0x08,    // a link: address holds the decimal id of the contact it shows
    Encrypt = 0x10,
    RequestReceipt = 0x20,
    Sign = 0x40,
    OverrideSendOptions = 0x80 // only with this bit do the three above and the charset count
};
}

// Every value of a contact at once, as the file readers and the editor hand them over.
struct ContactFields
{
    quint32 id = 0;
    QString title;
    QString firstName;
    QString surname;
    QString address;
    QString organisation;
    QString alias;
    quint32 flags = 0;
    QString sample;
    ContactAddress home;
    ContactAddress work;
    QString jobTitle;
    QString department;
    QString notes;
    quint32 parentId = 0;
    QDate birthday;
    QString charset;
};

// An address-book entry, folder or distribution list. Constructing one registers it in the
// contact store (contactstore.h); deleting it unregisters it. Every setter tells the store's
// look-up index that the contact changed; only setFirstName and setLinkId also mark the store
// dirty, the other writers (the editor) mark it themselves.
class Contact
{
public:
    // A contact made from a message address: the name splits at its last blank.
    Contact(const QString &fullName, const QString &address, const QString &organisation,
            bool automatic);
    // A folder.
    explicit Contact(const QString &folderName);
    // "Copy Details": a new contact with the source's details, not a link, at the top level.
    Contact(const Contact &source);
    // "Share Details": a new link to the contact with that id.
    explicit Contact(quint32 linkId);
    // Every field; id 0 asks for a new id.
    Contact(quint32 id, const QString &title, const QString &firstName, const QString &surname,
            const QString &address, const QString &organisation, const QString &alias,
            quint32 flags, const QString &sample, const ContactAddress &home,
            const ContactAddress &work, const QString &jobTitle, const QString &department,
            const QString &notes, quint32 parentId, const QDate &birthday,
            const QString &charset);
    explicit Contact(const ContactFields &fields);
    // From an import record; its address lines are reflowed first.
    explicit Contact(const ContactRecord &record);
    ~Contact();

    Contact &operator=(const Contact &) = delete;

    // Assigns every field and registers the contact; a new id (id 0) marks the store dirty
    // and shows the contact in every open tree.
    void setAll(const ContactFields &fields);

    quint32 id() const { return contactId; }
    QString title() const { return f.title; }
    QString firstName() const { return f.firstName; }
    QString surname() const { return f.surname; }
    // The raw field: an e-mail address, a distribution list's file or a link's target id.
    QString address() const { return f.address; }
    QString organisation() const { return f.organisation; }
    QString alias() const { return f.alias; }
    QString sample() const { return f.sample; }
    QString jobTitle() const { return f.jobTitle; }
    QString department() const { return f.department; }
    QString notes() const { return f.notes; }
    QString charset() const { return f.charset; }
    quint32 parentId() const { return f.parentId; }
    QDate birthday() const { return f.birthday; }
    ContactAddress homeAddress() const { return f.home; }
    ContactAddress workAddress() const { return f.work; }
    quint32 flags() const { return f.flags; }
    bool hasFlag(quint32 bits) const { return (f.flags & bits) != 0; }
    bool isFolder() const { return hasFlag(ContactFlag::Folder); }
    bool isLink() const { return hasFlag(ContactFlag::SharedDetails); }
    bool isDistributionList() const { return hasFlag(ContactFlag::DistributionList); }
    const ContactFields &fields() const { return f; }

    void setTitle(const QString &text);
    void setFirstName(const QString &text); // the rename of a folder; marks the store dirty
    void setSurname(const QString &text);
    void setAddress(const QString &text);
    void setOrganisation(const QString &text);
    void setAlias(const QString &text);
    void setSample(const QString &text);
    void setJobTitle(const QString &text);
    void setDepartment(const QString &text);
    void setNotes(const QString &text);
    void setCharset(const QString &text);
    void setBirthday(const QDate &date);
    void setHomeAddress(const ContactAddress &block);
    void setWorkAddress(const ContactAddress &block);
    void setFlag(quint32 bits, bool on); // does not mark the store
    void setLinkId(quint32 id);          // marks the store dirty
    // Moves the contact into folder (null: the top level); at the top level automatic
    // decides between the automatic and the ordinary contacts.
    void setParent(Contact *folder, bool automatic);
    // A parent id as the file repair sets it: no mark, no notification.
    void setParentIdQuietly(quint32 id);

    QString fullName(bool withTitle) const;
    QString emailAddress() const;
    QString listFileName() const;
    QString sendingAddress(bool expand) const;
    // The id this link shows (0 when the contact is no link or its address no number).
    quint32 linkTarget() const;
    Contact *firstLink() const;
    bool isShared() const { return firstLink() != nullptr; }
    // The first link takes over this contact's details, and the other links follow it.
    void promoteFirstLink();

    // Marks the contact while expandAliases expands it, so that a loop is caught.
    bool visited = false;

private:
    void changed();

    quint32 contactId = 0;
    ContactFields f;
};

// Splits a full name at its last blank into first name and surname; one word is a surname.
void splitFullName(const QString &fullName, QString &firstName, QString &surname);

// Links naming oldId name newId instead.
void retargetLinks(quint32 oldId, quint32 newId);

// Promotes the contact's first link, moves its children to its own parent and deletes it.
void deleteContact(Contact *contact);
