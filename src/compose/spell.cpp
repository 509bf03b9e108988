/*
 * Keeps the spelling table: a hash from lower-case word to its kind, filled from a dictionary file
 * and the user's own word file. The free functions work on the single shared Spell object;
 * loadDictionaries fills it, lookup and suggestions read it, and saveUserWords writes the user's
 * words back. If a save fails while the dictionaries are reloaded, the words wait in pendingSaves
 * under their language until a later save succeeds or that language is loaded again.
 */
#include "compose/spell.h"

#include "toolkit/platform/systemfolders.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <vector>

// Created at the first call and kept until the program ends.
Spell &Spell::dictionary()
{
    static Spell table;
    return table;
}

namespace {

// Calls take(line) for each line of a word file: split at LF, one CR before the LF dropped
// (a file written with CR LF would otherwise know no word at all), empty lines left out.
// Nothing else is trimmed.
template <class Take>
void forEachWordFileLine(const QString &text, Take take)
{
    // The lines are views into text, so a callback that keeps one must copy it. A last line
    // without a line feed is passed on too.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            take(line);
    }
}

// The user's words of a language, to "UserWords.<code>~" and then over the file itself.
// False, after the warning when the file cannot be written, on any failure.
bool writeUserWordsFile(const QString &language, const QStringList &words)
{
    QString path = QStringLiteral("UserWords.") + language;
    if (!configPath(path, false))
        return false;
    const QString staging = path + QLatin1Char('~');
    QFile file(staging);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        spellWarning(Spell::tr("Unable to write user dictionary"));
        return false;
    }
    // loadWordFile decodes with the same system encoding; changing one side alone would garble
    // words with accents.
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes;
    for (const QString &word : words)
        bytes += encoder.encode(word) + '\n';
    // A short write (a full disk) must not replace the good file with a cut one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(staging);
        spellWarning(Spell::tr("Unable to write user dictionary"));
        return false;
    }
    file.close();
    return replaceFile(staging, path);
}

// Whether the edit distance of a and b is at most limit, the same answer as comparing
// levenshteinDistance with it: only the cells within limit of the diagonal can be on such
// a path, and once a whole row lies beyond the limit no later one comes back.
bool withinEditDistance(QStringView a, QStringView b, qsizetype limit)
{
    // Each insertion or deletion changes the length by one, so a length difference above the limit
    // already rules the pair out.
    const qsizetype m = a.size();
    const qsizetype n = b.size();
    if (qAbs(m - n) > limit)
        return false;
    // Stands for every distance above the limit. Cells are capped at it, since by how much they
    // exceed the limit does not matter.
    const unsigned beyond = unsigned(limit) + 1;
    // Two rows of n + 2 cells lie in one buffer shared by all calls, so two calls must not run at
    // the same time.
    static std::vector<unsigned> rows;
    if (rows.size() < std::size_t(2 * (n + 2)))
        rows.resize(std::size_t(2 * (n + 2)));
    unsigned *previous = rows.data();
    unsigned *current = rows.data() + n + 2;
    for (qsizetype j = 0; j <= n; ++j)
        previous[j] = j <= limit ? unsigned(j) : beyond;
    for (qsizetype i = 1; i <= m; ++i) {
        // Row i covers only columns i - limit to i + limit. For "cat" and "cart" with limit 1, row
        // 2 covers columns 1 to 3 and row 3 columns 2 to 4; the last cell is 1, so the answer is
        // true.
        const qsizetype low = std::max<qsizetype>(1, i - limit);
        const qsizetype high = std::min<qsizetype>(n, i + limit);
        // The cell left of the band is read by the first step of the loop. In column 0 it is the
        // true distance i, elsewhere it lies outside the band.
        current[low - 1] = low == 1 ? unsigned(i) : beyond;
        unsigned rowMinimum = current[low - 1];
        const QChar c = a.at(i - 1);
        for (qsizetype j = low; j <= high; ++j) {
            unsigned cell = previous[j - 1] + (c == b.at(j - 1) ? 0 : 1);
            cell = std::min(cell, previous[j] + 1);
            cell = std::min(cell, current[j - 1] + 1);
            current[j] = std::min(cell, beyond);
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        // The next row reaches one column further and reads this cell from above; without this it
        // would find a value left from an earlier row or call.
        if (high < n)
            current[high + 1] = beyond;
        if (rowMinimum > unsigned(limit))
            return false;
        std::swap(previous, current);
    }
    return previous[n] <= unsigned(limit);
}

struct DictionaryLanguageRow
{
    const char *code;
    const char *name;
};

// Shown as they stand, not translated.
const DictionaryLanguageRow dictionaryLanguageTable[] = {
    {"en-gb", "English (British)"},
    {"en-us", "English (American)"},
};

} // namespace

void Spell::addWord(const QString &word, SpellWordKind kind)
{
    // An insert replaces the kind of a word already present, so a dictionary word that is also in
    // the user's file becomes a user word and is saved with them.
    words.insert(word.toLower(), kind);
    if (kind == SpellWordKind::User)
        wordsChanged = true;
}

void Spell::addWords(SpellWordKind kind, const QStringList &lines)
{
    for (const QString &line : lines)
        if (!line.startsWith(QLatin1Char('#')))
            addWord(line, kind);
}

bool Spell::loadWordFile(SpellWordKind kind, const QString &path)
{
    // A missing file is no error and gives no warning; only a file that exists but cannot be
    // opened does.
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        spellWarning(tr("Unable to open dictionary file"));
        return false;
    }
    QStringDecoder decoder(QStringConverter::System);
    const QString text = decoder.decode(file.readAll());
    // A dictionary has some 100,000 lines: the table grows once, and no list of them is made.
    words.reserve(words.size() + text.count(QLatin1Char('\n')) + 1);
    forEachWordFileLine(text, [this, kind](QStringView line) {
        if (!line.startsWith(QLatin1Char('#')))
            addWord(line.toString(), kind);
    });
    return true;
}

void Spell::addUserWord(const QString &word)
{
    // Unlike addWord, this leaves a known word with the kind it has and does not mark the table as
    // changed.
    const QString key = word.toLower();
    if (words.contains(key))
        return;
    words.insert(key, SpellWordKind::User);
    wordsChanged = true;
}

void Spell::ignoreWord(const QString &word)
{
    // Ignored words never set wordsChanged, and userWords leaves them out, so they are not written
    // to the file.
    const QString key = word.toLower();
    if (!words.contains(key))
        words.insert(key, SpellWordKind::Ignored);
}

void Spell::forgetIgnoredWords()
{
    words.removeIf([](const QHash<QString, SpellWordKind>::iterator entry) {
        return entry.value() == SpellWordKind::Ignored;
    });
}

void Spell::lookup(const QString &word, bool *known, QString *replacement) const
{
    replacement->clear();
    const QString key = word.toLower();
    // A chosen replacement wins over the table and makes the word count as known. After
    // addReplacement("Teh", "The"), a lookup of "TEH" gives known and "the", as both sides are
    // stored in lower case.
    const auto chosen = replaceAll.constFind(key);
    if (chosen != replaceAll.constEnd()) {
        *known = true;
        *replacement = chosen.value();
        return;
    }
    *known = words.contains(key);
}

QStringList Spell::suggestions(const QString &word, SuggestionScan scan) const
{
    const QString key = word.toLower();
    const qsizetype length = key.size();
    // The tolerance grows with the word and is rounded down: 1 edit for 3 letters, 2 for 8, 3 for
    // 9.
    const qsizetype limit = qsizetype(std::sqrt(double(length)));
    QStringList found;
    for (auto entry = words.constBegin(); entry != words.constEnd(); ++entry) {
        if (entry.value() == SpellWordKind::Ignored)
            continue;
        // Both scans find the same words; FullTable works out every distance in full, the other
        // gives up early.
        const bool near = scan == SuggestionScan::FullTable
                              ? levenshteinDistance(key, entry.key()) <= unsigned(limit)
                              // The distance is never below the difference of the lengths:
                              // those entries go without a comparison.
                              : qAbs(entry.key().size() - length) <= limit
                                    && withinEditDistance(key, entry.key(), limit);
        if (near)
            found.append(entry.key());
    }
    // The hash has no fixed order, so without sorting the suggestions could change places between
    // runs.
    std::sort(found.begin(), found.end());
    return found;
}

QStringList Spell::userWords() const
{
    QStringList list;
    for (auto entry = words.constBegin(); entry != words.constEnd(); ++entry)
        if (entry.value() == SpellWordKind::User)
            list.append(entry.key());
    return list;
}

bool Spell::retryPendingSaves()
{
    bool allWritten = true;
    // erase returns the next entry, so the iterator moves on by itself only after a failure. One
    // failing language does not stop the others.
    for (auto pending = pendingSaves.begin(); pending != pendingSaves.end();) {
        if (writeUserWordsFile(pending.key(), pending.value())) {
            pending = pendingSaves.erase(pending);
        } else {
            allWritten = false;
            ++pending;
        }
    }
    return allWritten;
}

bool Spell::saveLoadedLanguage()
{
    // Without a dictionary read there is no loaded set of words to save, and writing then could
    // replace the user's file with an incomplete one.
    if (!wordsChanged || !dictionaryRead)
        return true;
    if (!writeUserWordsFile(loadedLanguage, userWords()))
        return false;
    // Cleared only after a successful write, so a failed save is tried again next time.
    wordsChanged = false;
    return true;
}

void Spell::resetForTesting(bool keepDictionary)
{
    pendingSaves.clear();
    replaceAll.clear();
    wordsChanged = false;
    // dictionaryRead stays true here, so the next loadDictionaries returns at once and does not
    // read the user's words back in.
    if (keepDictionary && dictionaryRead) {
        words.removeIf([](const QHash<QString, SpellWordKind>::iterator entry) {
            return entry.value() != SpellWordKind::Dictionary;
        });
        return;
    }
    words.clear();
    loadedLanguage.clear();
    dictionaryRead = false;
}

void Spell::addReplacement(const QString &word, const QString &replacement)
{
    replaceAll.insert(word.toLower(), replacement.toLower());
}

bool Spell::saveUserWords()
{
    // Done before the return expression, so the old languages are tried even if saving the current
    // one fails.
    const bool pendingWritten = retryPendingSaves();
    return saveLoadedLanguage() && pendingWritten;
}

void lookupWord(const QString &word, bool *known, QString *replacement)
{
    Spell::dictionary().lookup(word, known, replacement);
}

void addReplacement(const QString &word, const QString &replacement)
{
    Spell::dictionary().addReplacement(word, replacement);
}

QStringList suggestions(const QString &word)
{
    return Spell::dictionary().suggestions(word);
}

bool loadDictionaries()
{
    Spell &table = Spell::dictionary();
    if (table.dictionaryRead)
        return true;
    table.loadedLanguage = Config::getString(ConfigKey::DictionaryLanguage);
    // A failed read leaves the flag false, and the next call tries again with the language then
    // set.
    table.dictionaryRead = table.loadWordFile(SpellWordKind::Dictionary, dictionaryPath(table.loadedLanguage));
    if (table.dictionaryRead) {
        QString path = QStringLiteral("UserWords");
        if (configPath(path, false)) {
            // The language's own file comes first, with plain "UserWords" as the fallback. Saves
            // go to the language's file, so after the first one the fallback is no longer read for
            // it.
            const QString ownFile = path + QLatin1Char('.') + table.loadedLanguage;
            table.loadWordFile(SpellWordKind::User, QFile::exists(ownFile) ? ownFile : path);
        }
        // Loading user words through addWord has set the flag, though nothing differs from the
        // file yet. The kept words must follow this line, because they do need a save.
        table.wordsChanged = false;
        // Words a failed save kept when this language was left: they are the table's again
        // and wait for the next save.
        const QStringList kept = table.pendingSaves.take(table.loadedLanguage);
        for (const QString &word : kept)
            table.addWord(word, SpellWordKind::User);
    }
    return table.dictionaryRead;
}

void reloadDictionaries()
{
    Spell &table = Spell::dictionary();
    if (!table.dictionaryRead)
        return;
    table.retryPendingSaves();
    // The user's words have to be copied before the table is cleared. If "en-gb" cannot be saved
    // during a switch to "en-us", its words wait here and return when "en-gb" is loaded.
    if (!table.saveLoadedLanguage())
        table.pendingSaves.insert(table.loadedLanguage, table.userWords());
    table.dictionaryRead = false;
    table.wordsChanged = false;
    table.clear();
    loadDictionaries();
}

QString dictionaryPath(const QString &language)
{
    return installPath(language + QStringLiteral(".dict"));
}

QString dictionaryLanguageName(const QString &code)
{
    // Case is ignored, so "EN-GB" finds its name; an unknown code is returned as it was given.
    const QString key = code.toLower();
    for (const DictionaryLanguageRow &row : dictionaryLanguageTable)
        if (key == QLatin1String(row.code))
            return QString::fromLatin1(row.name);
    return code;
}

QStringList dictionaryLanguages()
{
    QStringList codes;
    for (const DictionaryLanguageRow &row : dictionaryLanguageTable)
        codes.append(QString::fromLatin1(row.code));
    return codes;
}

unsigned levenshteinDistance(const QString &a, const QString &b)
{
    const std::size_t m = std::size_t(a.size());
    const std::size_t n = std::size_t(b.size());
    if (m == 0)
        return unsigned(n);
    if (n == 0)
        return unsigned(m);
    // One matrix buffer for the whole run: suggestions compare against every entry, and an
    // allocation per comparison would cost more than the comparison.
    static std::vector<unsigned> matrix;
    // The matrix is stored row by row, and d[i * columns + j] is the distance between the first i
    // characters of a and the first j of b. Old contents do no harm, because each cell is written
    // before it is read.
    const std::size_t columns = n + 1;
    const std::size_t needed = (m + 1) * columns;
    if (matrix.size() < needed)
        matrix = std::vector<unsigned>(needed);
    unsigned *d = matrix.data();
    for (std::size_t i = 0; i <= m; ++i)
        d[i * columns] = unsigned(i);
    for (std::size_t j = 0; j <= n; ++j)
        d[j] = unsigned(j);
    const QChar *left = a.constData();
    const QChar *right = b.constData();
    for (std::size_t i = 1; i <= m; ++i) {
        for (std::size_t j = 1; j <= n; ++j) {
            const unsigned cost = left[i - 1] == right[j - 1] ? 0 : 1;
            // The three choices are deleting a character, inserting one, and keeping or replacing
            // one. "cat" to "cart" costs 1, for the inserted "r". Upper and lower case count as
            // different, so suggestions passes lower-case words.
            d[i * columns + j] = std::min({d[(i - 1) * columns + j] + 1, d[i * columns + j - 1] + 1,
                                           d[(i - 1) * columns + j - 1] + cost});
        }
    }
    return d[m * columns + n];
}

void spellWarning(const QString &text)
{
    showMessage(MessageWarning, "%s", text.toUtf8().constData());
}
