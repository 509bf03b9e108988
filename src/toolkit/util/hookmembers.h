#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <type_traits>

// The members of one hook record by name, each filled or not, for the check that the
// program's start-up fills every seam a lower layer declares for a higher one. A record
// names its members in its listMembers; the names also cover the record's size, so that a
// member added to the record and not to its list is noticed rather than passed over.
class HookMembers
{
public:
    struct Member
    {
        QString name; // "record.member"
        bool filled = false;
        // Unset, the member has an answer of its own (a test seam, or a dialog the lower
        // layer runs itself): the program need not fill it.
        bool hasFallback = false;
    };

    // baseSize: what the record holds besides its members (a base class).
    HookMembers(const QString &record, std::size_t recordSize, std::size_t baseSize = 0);

    template <class Signature>
    void add(const char *name, const std::function<Signature> &member)
    {
        addMember(name, bool(member), false, sizeof member);
    }
    template <class Signature>
    void addWithFallback(const char *name, const std::function<Signature> &member)
    {
        addMember(name, bool(member), true, sizeof member);
    }
    // A member that is not a single function (a list of checks, a table of menu fillers):
    // counted towards the size, never unfilled.
    template <class Value>
    void addOther(const char *name, const Value &member)
    {
        static_assert(!std::is_pointer_v<Value>);
        Q_UNUSED(name)
        covered += sizeof member;
    }
    // A member of an interface: whether the installed implementation overrides it.
    void addOverride(const char *name, bool overridden) { addMember(name, overridden, false, 0); }

    // A seam that is a single installer (a factory or a look-up set by a setter).
    static HookMembers single(const QString &name, bool filled);

    QString record() const { return recordName; }
    const QList<Member> &members() const { return list; }
    // False when the record holds more than its list names.
    bool coversRecord() const { return covered == recordBytes; }

private:
    void addMember(const char *name, bool filled, bool fallback, std::size_t size);

    QString recordName;
    std::size_t recordBytes = 0;
    std::size_t covered = 0;
    QList<Member> list;
};

// Whether Implementation overrides the virtual member of Interface that member points to:
// taken by its own class, a member it does not override names the interface as its class.
template <class Interface, class Class, class Result, class... Arguments>
constexpr bool overridesMember(Result (Class::*)(Arguments...))
{
    return !std::is_same_v<Class, Interface>;
}
template <class Interface, class Class, class Result, class... Arguments>
constexpr bool overridesMember(Result (Class::*)(Arguments...) const)
{
    return !std::is_same_v<Class, Interface>;
}
