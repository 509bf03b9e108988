#pragma once

#include <QByteArray>
#include <QString>

class Message;

// Placeholders of a template: "%" and a name of ASCII letters, optionally an argument in
// square brackets ("%to[name]", "%date[d MMMM yyyy]"); "%%" stands for one "%". Names and
// the words "name", "address" and "quoted" of an argument match in any case.

// The value of one placeholder for the message being answered (name in lower case); an
// unknown name gives empty text, an argument the name does not know is ignored.
QString templateValue(const QString &name, const QString &argument, const Message &source);

// The template's bytes with every placeholder replaced, once, by its value, parsed as a
// message. In the header lines (before the template's first empty line) a value's line
// breaks and NULs become blanks, so no answered message can add header lines, recipients
// among them, to an answer; only "%body" and a bare "%header" go in as they stand there.
Message expandTemplateText(const QByteArray &templateBytes, const Message &source);
// The same bytes before they are parsed.
QByteArray expandTemplateBytes(const QByteArray &templateBytes, const Message &source);

Message expandTemplate(const QString &name, const Message &source);
Message newMessageFromTemplate(const QString &name);
