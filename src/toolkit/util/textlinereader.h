#pragma once

#include <QStringView>

// Hands out the lines of a text in place, without their LF or CR LF. A text ending in a line
// end gives one empty line after it, and an empty text one empty line, as the file readers
// expect.
class TextLineReader
{
public:
    explicit TextLineReader(QStringView text) : m_text(text) {}

    bool next(QStringView &line)
    {
        if (m_from > m_text.size())
            return false;
        qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_from);
        if (end < 0)
            end = m_text.size();
        line = m_text.mid(m_from, end - m_from);
        m_from = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_from = 0;
};
