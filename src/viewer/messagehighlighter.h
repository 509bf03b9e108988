#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextEdit;

// Colours a document by quote depth, the signature (from a "-- " line on) and URLs, which
// also become anchors. Owners switch it with enabled and call rehighlight().
class MessageHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum class Kind { Unquoted, Quote1, Quote2, Quote3, Quote4, Signature, URL };

    explicit MessageHighlighter(QTextEdit *editor);

    bool enabled = true;

    // The colour of a kind from its "ReadColour..." setting.
    static QColor kindColour(Kind kind);

protected:
    void highlightBlock(const QString &text) override;

private:
    // The format of a kind, its colour from the setting as it is now.
    const QTextCharFormat &cachedFormat(Kind kind);

    static constexpr int kindCount = int(Kind::URL) + 1;
    int cachedSettings[kindCount] = {-1, -1, -1, -1, -1, -1, -1};
    QTextCharFormat cachedFormats[kindCount];
};
