#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

class Message;

// Which of a message's texts a gram comes from: a clause on one field is narrowed by the
// grams of that field only.
enum class TextField : quint8 { Body = 0, Subject = 1, From = 2, To = 3 };

// Grams are runs of three UTF-16 units of a text, each folded as a case-insensitive
// comparison folds it, none of them white space or half of a surrogate pair; each is kept
// as a 32-bit key of its field and units. A value found in a text ignoring case has each of
// its own grams in that text (folding one unit never makes or removes white space, and the
// units a unit outside the surrogates folds equal to lie outside them too), so a text
// without one of them cannot hold the value. Grams of ASCII are their key; two others may
// share one: that only lets more messages through to the matcher.

// Bumped whenever what a message's grams are made of changes: an index of older grams is
// then built anew.
constexpr quint32 textGramsVersion = 2;

// The keys a text must hold for value to be found in it, distinct and sorted; empty when
// the value has no gram (every stretch between blanks shorter than three units).
std::vector<quint32> valueGrams(QStringView value, TextField field);

// The texts a message's clauses read: the decoded text of its text parts (as a body clause
// reads it) and its decoded Subject, From and To headers (as Message::header gives them).
struct MessageTexts
{
    QString body;
    QString subject;
    QString from;
    QString to;
    qsizetype size() const { return body.size() + subject.size() + from.size() + to.size(); }
};
// False when the message's texts cannot be had (then no clause could match them either,
// but the index does not say so: the message is left to the matcher).
bool messageTexts(Message &message, MessageTexts &texts);
// The distinct keys of the texts, in no order (a segment sorts all its messages' keys at
// once). Reads nothing but the texts: any thread may call it.
void textGrams(const MessageTexts &texts, std::vector<quint32> &keys);
// Both in one.
bool messageGrams(Message &message, std::vector<quint32> &keys);

// Collects distinct keys; kept by a caller that takes the grams of many texts in turn.
class GramCollector
{
public:
    void add(QStringView text, TextField field);
    // The keys added since the last take, in no order; the collector is empty afterwards.
    void take(std::vector<quint32> &keys);

private:
    void insert(quint32 key);
    void grow();

    std::vector<quint32> table = std::vector<quint32>(1024, 0);
    std::vector<quint32> filled;
};
