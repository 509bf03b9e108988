#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// The spelling checker's words: the language's dictionary, installed beside the program as
// "<code>.dict", and the words the user added, kept as "UserWords.<code>" in the
// configuration directory. Both files hold one word per line; "#" starts a comment line.
enum class SpellWordKind {
    Dictionary = 1, // read from the language's dictionary file
    Ignored = 2, // passed over by Ignore All; forgotten when the check ends
    User = 4, // added by the user; written to the user's words file
};

// How suggestions walk the table: every entry, or only those whose length can be within
// the distance limit (the same result, found faster).
enum class SuggestionScan { LengthWindow, FullTable };

class Spell
{
    Q_DECLARE_TR_FUNCTIONS(Spell)

public:
    // The one word table of the program.
    static Spell &dictionary();

    // The entry of the lower-cased word takes kind; a user word marks the words changed.
    void addWord(const QString &word, SpellWordKind kind);
    // addWord of every line that does not begin with "#".
    void addWords(SpellWordKind kind, const QStringList &lines);
    // False without a message for a missing file; "Unable to open dictionary file" and false
    // for one that cannot be read.
    bool loadWordFile(SpellWordKind kind, const QString &path);
    // A word already in the table, of any kind, keeps its kind.
    void addUserWord(const QString &word);
    void ignoreWord(const QString &word);
    void forgetIgnoredWords();
    // A "Replace All" choice of this check makes the word known with its replacement;
    // otherwise known is whether the table holds it (ignored words count as known).
    void lookup(const QString &word, bool *known, QString *replacement) const;
    // The entries (ignored ones left out) within floor(sqrt(length)) edits of the
    // lower-cased word, sorted by character code.
    QStringList suggestions(const QString &word, SuggestionScan scan = SuggestionScan::LengthWindow) const;
    // Writes the added words of the loaded language when they changed; first retries the
    // words a failed reload kept.
    bool saveUserWords();

    // The table as it stands, by lower-cased word.
    const QHash<QString, SpellWordKind> &entries() const { return words; }
    void clear() { words.clear(); }
    // The language whose words are loaded, and whether its dictionary was read.
    const QString &language() const { return loadedLanguage; }
    bool isDictionaryLoaded() const { return dictionaryRead; }
    // Words were added since the user's file was last read or written.
    bool userWordsChanged() const { return wordsChanged; }
    // The "Replace All" choices of the current check: lower-cased word to lower-cased
    // replacement; empty outside a check.
    const QMap<QString, QString> &replacements() const { return replaceAll; }
    void addReplacement(const QString &word, const QString &replacement);
    void forgetReplacements() { replaceAll.clear(); }
    // Back to the state at program start: no words, nothing loaded, nothing kept to save;
    // with keepDictionary the loaded dictionary's words stay (a dictionary of 100,000
    // words takes a while to read with the sanitizers on).
    void resetForTesting(bool keepDictionary = false);

private:
    friend void reloadDictionaries();
    friend bool loadDictionaries();

    bool saveLoadedLanguage();
    bool retryPendingSaves();
    QStringList userWords() const;

    QHash<QString, SpellWordKind> words;
    // Added words of languages left by a reload whose save failed, by language code; they
    // are written by the next save, or join the table again when that language returns.
    QMap<QString, QStringList> pendingSaves;
    QMap<QString, QString> replaceAll;
    QString loadedLanguage;
    bool dictionaryRead = false;
    bool wordsChanged = false;
};

void lookupWord(const QString &word, bool *known, QString *replacement);
void addReplacement(const QString &word, const QString &replacement);
QStringList suggestions(const QString &word);

// Reads the dictionary of "DictionaryLanguage" and the user's words on first use; false
// when there is no dictionary (the next check tries again).
bool loadDictionaries();
// After the language changed: the user's words are saved, the table emptied and the
// language then set loaded, when one was loaded before.
void reloadDictionaries();

// The dictionary file of a language in the installation directory; empty when that
// directory is not known.
QString dictionaryPath(const QString &language);
// The table's name for a code (in any case); the code itself when the table lacks it.
QString dictionaryLanguageName(const QString &code);
QStringList dictionaryLanguages();
// A popup menu of the languages at the mouse, current checked; current when dismissed.
QString chooseDictionaryLanguage(const QString &current);

// The classic edit distance over UTF-16 code units.
unsigned levenshteinDistance(const QString &a, const QString &b);

// A warning without a parent window, captioned with the program's name.
void spellWarning(const QString &text);
