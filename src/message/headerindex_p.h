#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>

// The fields of one header block, found in a single walk that reads the lines as
// findHeader does: each field's name and where its value lies. A message is asked for a
// dozen headers, most of them absent: a search of these few entries answers each, where a
// walk would read the whole block every time.
class HeaderIndex
{
public:
    explicit HeaderIndex(const QByteArray &block);

    // Whether find answers for name as findHeader does. A name with a colon, a blank or a
    // line break matches lines no field name describes (findHeader compares the bytes up
    // to where the name ends); such names and the empty one go to the walk.
    static bool answersFor(QByteArrayView name);

    // findHeader(block, name) for a name answersFor takes, given in lower case: false
    // (value left as it is) where findHeader gives nothing.
    bool find(QByteArrayView loweredName, QByteArray &value) const;

private:
    struct Field
    {
        qsizetype nameStart;
        qsizetype nameSize;
        qsizetype valueStart;
        // Past the value's last byte, its continuation lines included.
        qsizetype valueEnd;
        bool continued;
    };

    QByteArray block;
    QVarLengthArray<Field, 16> fields;
};
