/*
 * Tests the spelling code without its dialog: language names and menu, edit distance, parsing of
 * word lists, lookup, suggestions, and the loading, saving and switching of user words. The
 * dictionary tests write small files, load them with loadDictionaries(), and then compare the word
 * table, the reports or the files on disk. They share one Spell::dictionary() and one
 * configuration, so files and settings have to be in place before the load. init() clears that
 * state before every row.
 */
#include "spellfixture.h"

#include "compose/spell.h"
#include "toolkit/promptservice.h"

#include <QAction>
#include <QMenu>
#include <QRandomGenerator>
#include <QTest>

using namespace spellfixture;

namespace {

// Takes raw bytes, so the caller decides line ends and encoding and the parser sees them
// unchanged. Call it before loadDictionaries().
void writeDictionary(const QString &code, const QByteArray &bytes)
{
    putFile(installed(code + QStringLiteral(".dict")), bytes);
}

// The table is a hash with no fixed order; the QMap gives sorted keys that can be compared with a
// plain list. Kinds become int so that they can stand in test columns.
QMap<QString, int> tableOf()
{
    QMap<QString, int> table;
    const QHash<QString, SpellWordKind> &entries = Spell::dictionary().entries();
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
        table.insert(entry.key(), int(entry.value()));
    return table;
}

// True for a word of any kind, so an ignored word counts as known until it is forgotten. The
// replacement is fetched and dropped.
bool known(const QString &word)
{
    bool found = false;
    QString replacement;
    lookupWord(word, &found, &replacement);
    return found;
}

// Built around "cat": cart, cast and cut are one edit away, act is two edits away and so too far
// for a three-letter word. The comment line and the empty last line must add no entries.
const QByteArray smallList = "cat\ncart\ncut\ncast\nact\n#dog\n\n";

// Answers the popup menu by an item's text and notes what it offered and had checked.
class MenuChooser : public PromptService
{
public:
    // Installs itself as the prompt service for its own lifetime and keeps the one it displaced,
    // so nested choosers must be destroyed in reverse order of creation.
    explicit MenuChooser(const QString &text) : text(text) { previous = setPromptService(this); }
    ~MenuChooser() override { setPromptService(previous); }

    // A request that is not a menu, or a text no item carries, gets the answer as constructed,
    // with no action chosen. The "dismissed" row uses this by passing an empty text.
    PromptAnswer answer(const PromptRequest &request) override
    {
        PromptAnswer answer;
        if (request.kind != PromptKind::Menu || !request.menu)
            return answer;
        // Runs through the whole menu even after a match, because offered and checked have to be
        // complete for the comparisons in languageMenu().
        for (QAction *item : request.menu->actions()) {
            offered << item->text();
            if (item->isChecked())
                checked << item->text();
            if (item->text() == text)
                answer.action = item;
        }
        return answer;
    }

    // In menu order. Nothing clears the two lists, so one chooser should answer one menu.
    QStringList offered;
    QStringList checked;

private:
    QString text;
    PromptService *previous = nullptr;
};

} // namespace

// QtTest calls a slot once for each row of the slot with the same name and _data at its end, with
// init() before every row.
class TestSpell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startProcess(); }
    // Tests count on starting with nothing loaded, no reports and no user files;
    // savingNothingWritesNothing() and reloadBeforeAnyCheckLoadsNothing() would mean nothing
    // otherwise.
    void init() { cleanSlate(); }

    void languageNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("en-gb") << "en-gb" << "English (British)";
        QTest::newRow("in capitals") << "EN-GB" << "English (British)";
        QTest::newRow("en-us") << "en-us" << "English (American)";
        // A code that has no row is returned as its own name, which also makes an empty code give
        // an empty name.
        QTest::newRow("not in the table") << "de" << "de";
        QTest::newRow("empty") << "" << "";
    }

    void languageNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(dictionaryLanguageName(code), name);
    }

    void languageMenu_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("checked");
        QTest::newRow("another language") << "en-gb" << "English (American)" << "en-us" << "English (British)";
        // With no action chosen, the current code must come back unchanged.
        QTest::newRow("dismissed") << "en-us" << "" << "en-us" << "English (American)";
        QTest::newRow("a code of no row: none checked, still offered")
            << "de" << "English (British)" << "en-gb" << "";
    }

    void languageMenu()
    {
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        QFETCH(QString, checked);
        // Has to exist before the call below, which puts up its menu through the prompt service.
        MenuChooser chooser(chosen);
        QCOMPARE(chooseDictionaryLanguage(current), result);
        QCOMPARE(chooser.offered, (QStringList{"English (British)", "English (American)"}));
        // An empty column means no item was checked. It needs a separate case because a list
        // holding one empty string is not an empty list.
        QCOMPARE(chooser.checked, checked.isEmpty() ? QStringList() : QStringList{checked});
    }

    void editDistance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<uint>("distance");
        // Three edits: k to s, e to i, and a g added at the end.
        QTest::newRow("kitten, sitting") << "kitten" << "sitting" << 3u;
        QTest::newRow("empty, abc") << "" << "abc" << 3u;
        QTest::newRow("abc, empty") << "abc" << "" << 3u;
        QTest::newRow("both empty") << "" << "" << 0u;
        QTest::newRow("equal") << "spelling" << "spelling" << 0u;
        QTest::newRow("case counts") << "Cat" << "cat" << 1u;
        // Two edits: drop the f, add an n.
        QTest::newRow("flaw, lawn") << "flaw" << "lawn" << 2u;
        // The short word lies whole inside the long one, with 7 letters before it and 8 after, so
        // 15 deletions are enough and the difference in length, 28 to 13, allows no fewer.
        QTest::newRow("long after short") << "antidisestablishmentarianism" << "establishment" << 15u;
        // Swapping neighbours is no single edit here; it costs two.
        QTest::newRow("short after long") << "ab" << "ba" << 2u;
        // The accented letter is two bytes in UTF-8 but one UTF-16 unit in a QString, so replacing
        // it costs 1.
        QTest::newRow("code units, not letters") << QString::fromUtf8("caf\xc3\xa9") << "cafe" << 1u;
    }

    void editDistance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(uint, distance);
        QCOMPARE(levenshteinDistance(a, b), distance);
        // The distance must not depend on the order of the arguments, so every row also runs with
        // the longer and shorter word exchanged.
        QCOMPARE(levenshteinDistance(b, a), distance);
    }

    void dictionaryLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("a capital is lowered") << QByteArray("Cat\n") << QStringList{"cat"};
        QTest::newRow("comment") << QByteArray("#cat\ndog\n") << QStringList{"dog"};
        QTest::newRow("a hash inside a line is no comment") << QByteArray("c#\n") << QStringList{"c#"};
        QTest::newRow("empty lines") << QByteArray("\n\ndog\n\n") << QStringList{"dog"};
        QTest::newRow("no final line end") << QByteArray("cat\ndog") << QStringList{"cat", "dog"};
        QTest::newRow("a blank stays part of the word") << QByteArray("cat \n") << QStringList{"cat "};
        QTest::newRow("CR LF lines") << QByteArray("cat\r\ndog\r\n") << QStringList{"cat", "dog"};
        // Of the line end, the LF and one CR before it are removed; the other CR stays as the last
        // character of the word.
        QTest::newRow("only one CR goes") << QByteArray("cat\r\r\n") << QStringList{"cat\r"};
        // The test for an empty line has to come after the CR is removed, or this line would add
        // an empty word.
        QTest::newRow("a CR-only line is empty") << QByteArray("\r\ncat\r\n") << QStringList{"cat"};
        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9\n") << QStringList{QString::fromUtf8("caf\xc3\xa9")};
    }

    void dictionaryLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, words);
        writeDictionary(QStringLiteral("en-gb"), file);
        QVERIFY(loadDictionaries());
        // The keys come sorted and without duplicates, so the words column must be written in that
        // order too.
        QStringList found = tableOf().keys();
        QCOMPARE(found, words);
        for (const QString &word : words)
            QCOMPARE(tableOf().value(word), int(SpellWordKind::Dictionary));
        // Reading files must not count as a change, or the next save would write a user file for
        // nothing.
        QVERIFY(!Spell::dictionary().userWordsChanged());
        QVERIFY(reports().isEmpty());
    }

    void lookupIsCaseBlind()
    {
        writeDictionary(QStringLiteral("en-gb"), "Cat\n");
        QVERIFY(loadDictionaries());
        QVERIFY(known(QStringLiteral("cat")));
        QVERIFY(known(QStringLiteral("CAT")));
        QVERIFY(!known(QStringLiteral("cats")));
        // Both sides are stored in lower case: "TEH" finds the entry made for "Teh", and the
        // answer is "the", not "The".
        addReplacement(QStringLiteral("Teh"), QStringLiteral("The"));
        bool found = false;
        QString replacement = QStringLiteral("stale");
        lookupWord(QStringLiteral("TEH"), &found, &replacement);
        QVERIFY(found);
        QCOMPARE(replacement, QStringLiteral("the"));
        // The variable still holds "the" from the lookup before. A known word without a
        // replacement must empty it, or a caller that reuses the variable would replace the wrong
        // word.
        lookupWord(QStringLiteral("cat"), &found, &replacement);
        QVERIFY(found);
        QVERIFY(replacement.isEmpty());
    }

    void suggestionLists_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("expected");
        // The word is lowered before it is compared, and an exact match is part of the list.
        QTest::newRow("Cat") << smallList << "Cat" << QStringList{"cart", "cast", "cat", "cut"};
        QTest::newRow("Cat, CR LF file") << QByteArray(smallList).replace("\n", "\r\n") << "Cat"
                                         << QStringList{"cart", "cast", "cat", "cut"};
        // ab and abcd are one edit from abc, abcde is two and xyz three, so only the first two
        // pass.
        QTest::newRow("three letters: distance 1 only") << QByteArray("ab\nabcd\nabcde\nxyz\n") << "abc"
                                                        << QStringList{"ab", "abcd"};
        // abcdef needs three deletions and abcdefxyz three substitutions, which is just within the
        // limit; abcdewxyz and abcde need four.
        QTest::newRow("nine letters: distance up to 3")
            << QByteArray("abcdefghi\nabcdefxyz\nabcdewxyz\nabcdef\nabcde\n") << "abcdefghi"
            << QStringList{"abcdef", "abcdefghi", "abcdefxyz"};
        // work is one edit away, wars two (o to a, d to s) and wxyz three, which is over the
        // limit.
        QTest::newRow("four letters: distance 2") << QByteArray("word\nwork\nwars\nwxyz\n") << "word"
                                                  << QStringList{"wars", "word", "work"};
        // b and B fall together as one entry. The accented letter has code 0xE1 and therefore
        // follows b, where a sort by locale could put it beside a.
        QTest::newRow("sorted by character code") << QByteArray("b\nB\na\n\xc3\xa1\n") << "a"
                                                  << QStringList{"a", "b", QString::fromUtf8("\xc3\xa1")};
        QTest::newRow("nothing near") << smallList << "elephant" << QStringList();
    }

    void suggestionLists()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, word);
        QFETCH(QStringList, expected);
        writeDictionary(QStringLiteral("en-gb"), file);
        QVERIFY(loadDictionaries());
        QCOMPARE(suggestions(word), expected);
        // The default scan must give the same words in the same order as the scan of the full
        // table, which serves as the reference.
        QCOMPARE(Spell::dictionary().suggestions(word, SuggestionScan::FullTable), expected);
    }

    // Words over a small alphabet are near one another often, so every band edge is met.
    void bothScansAgreeOnRandomWords()
    {
        // A fixed seed makes a failing word come up again on the next run.
        QRandomGenerator random(20261215);
        const auto randomWord = [&random](int length) {
            QString word;
            for (int i = 0; i < length; ++i)
                word += QLatin1Char(char('a' + random.bounded(4)));
            return word;
        };
        QByteArray file;
        // Lengths run from 1 to 18. Short words repeat, as only four of one letter exist, and the
        // table keeps one entry for each.
        for (int i = 0; i < 1200; ++i)
            file += randomWord(1 + random.bounded(18)).toLatin1() + '\n';
        writeDictionary(QStringLiteral("en-gb"), file);
        QVERIFY(loadDictionaries());
        for (int i = 0; i < 80; ++i) {
            // Up to 20 letters, so some of the words asked about can be longer than any in the
            // dictionary.
            const QString word = randomWord(1 + random.bounded(20));
            QCOMPARE(suggestions(word), Spell::dictionary().suggestions(word, SuggestionScan::FullTable));
        }
    }

    void suggestionsLeaveIgnoredWordsOut()
    {
        writeDictionary(QStringLiteral("en-gb"), smallList);
        QVERIFY(loadDictionaries());
        // cab is one edit from cat, as cot is. Only its being ignored keeps it off the list, while
        // the user word cot is offered like a dictionary word.
        Spell::dictionary().ignoreWord(QStringLiteral("Cab"));
        Spell::dictionary().addUserWord(QStringLiteral("Cot"));
        QCOMPARE(suggestions(QStringLiteral("cat")), (QStringList{"cart", "cast", "cat", "cot", "cut"}));
        QVERIFY(known(QStringLiteral("cab")));
        // Takes out the ignored words alone; cot, a user word, has to survive it.
        Spell::dictionary().forgetIgnoredWords();
        QVERIFY(!known(QStringLiteral("cab")));
        QVERIFY(known(QStringLiteral("cot")));
    }

    void addingKeepsKinds_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("changed");
        // Adding a word the dictionary already has leaves its kind and the changed flag alone, so
        // there is nothing to save.
        QTest::newRow("a dictionary word") << "CAT" << int(SpellWordKind::Dictionary) << false;
        QTest::newRow("a new word") << "Zorp" << int(SpellWordKind::User) << true;
    }

    void addingKeepsKinds()
    {
        QFETCH(QString, word);
        QFETCH(int, kind);
        QFETCH(bool, changed);
        writeDictionary(QStringLiteral("en-gb"), smallList);
        QVERIFY(loadDictionaries());
        Spell::dictionary().addUserWord(word);
        QCOMPARE(tableOf().value(word.toLower()), kind);
        QCOMPARE(Spell::dictionary().userWordsChanged(), changed);
        // Ignoring a word already in the table must not alter its kind; otherwise forgetting the
        // ignored words later would remove a dictionary or user word.
        Spell::dictionary().ignoreWord(word);
        QCOMPARE(tableOf().value(word.toLower()), kind);
    }

    void userWordsFromTheOldFile()
    {
        writeDictionary(QStringLiteral("en-gb"), smallList);
        // The file without a language in its name is read when the language has no user file of
        // its own.
        putFile(configFile(QStringLiteral("UserWords")), "Zorp\n#note\nfnord\n");
        QVERIFY(loadDictionaries());
        QVERIFY(known(QStringLiteral("zorp")));
        QVERIFY(known(QStringLiteral("fnord")));
        QVERIFY(!Spell::dictionary().userWordsChanged());
        Spell::dictionary().addUserWord(QStringLiteral("Quux"));
        QVERIFY(Spell::dictionary().saveUserWords());
        // The save writes the whole set of user words, those from the old file included, to the
        // file of the language. The lines are compared sorted because the table has no fixed
        // order.
        QCOMPARE(sortedLines(configFile(QStringLiteral("UserWords.en-gb"))), (QStringList{"fnord", "quux", "zorp"}));
        // The old file is only read, and stays byte for byte as it was.
        QCOMPARE(fileBytes(configFile(QStringLiteral("UserWords"))), QByteArray("Zorp\n#note\nfnord\n"));
        QVERIFY(!QFile::exists(configFile(QStringLiteral("UserWords.en-gb~"))));
        QVERIFY(!Spell::dictionary().userWordsChanged());
    }

    void ownFileWinsOverTheOldOne()
    {
        writeDictionary(QStringLiteral("en-gb"), smallList);
        // With both files present only the one for the language is read; the two are not merged.
        putFile(configFile(QStringLiteral("UserWords")), "old\n");
        putFile(configFile(QStringLiteral("UserWords.en-gb")), "new\r\n");
        QVERIFY(loadDictionaries());
        QVERIFY(known(QStringLiteral("new")));
        QVERIFY(!known(QStringLiteral("old")));
        // A user word that is also a dictionary word is the user's, read second.
        putFile(configFile(QStringLiteral("UserWords.en-gb")), "cat\n");
        // Makes the next load read the files again, now with the changed user file.
        Spell::dictionary().resetForTesting();
        QVERIFY(loadDictionaries());
        QCOMPARE(tableOf().value(QStringLiteral("cat")), int(SpellWordKind::User));
    }

    void savingNothingWritesNothing()
    {
        writeDictionary(QStringLiteral("en-gb"), smallList);
        QVERIFY(loadDictionaries());
        // Nothing to write counts as success, and no empty file is left behind.
        QVERIFY(Spell::dictionary().saveUserWords());
        QVERIFY(!QFile::exists(configFile(QStringLiteral("UserWords.en-gb"))));
        Spell::dictionary().addUserWord(QStringLiteral("cat"));
        QVERIFY(Spell::dictionary().saveUserWords());
        QVERIFY(!QFile::exists(configFile(QStringLiteral("UserWords.en-gb"))));
    }

    void reloadSavesThenReads()
    {
        writeDictionary(QStringLiteral("en-gb"), "colour\n");
        writeDictionary(QStringLiteral("en-us"), "color\n");
        putFile(configFile(QStringLiteral("UserWords.en-us")), "gotten\n");
        QVERIFY(loadDictionaries());
        QCOMPARE(Spell::dictionary().language(), QStringLiteral("en-gb"));
        Spell::dictionary().addUserWord(QStringLiteral("Whilst"));
        // Changed before the reload on purpose: the pending word has to go to the file of the
        // language that is loaded, en-gb, not of the one now set.
        Config::setString(ConfigKey::DictionaryLanguage, QStringLiteral("en-us"));
        reloadDictionaries();
        QCOMPARE(sortedLines(configFile(QStringLiteral("UserWords.en-gb"))), QStringList{"whilst"});
        QCOMPARE(Spell::dictionary().language(), QStringLiteral("en-us"));
        QVERIFY(Spell::dictionary().isDictionaryLoaded());
        QVERIFY(!Spell::dictionary().userWordsChanged());
        // The table is replaced, not added to: colour and whilst are gone.
        QCOMPARE(tableOf(), (QMap<QString, int>{{"color", int(SpellWordKind::Dictionary)}, {"gotten", int(SpellWordKind::User)}}));
        QVERIFY(reports().isEmpty());
    }

    void reloadBeforeAnyCheckLoadsNothing()
    {
        writeDictionary(QStringLiteral("en-gb"), "colour\n");
        // A reload only renews what was loaded before; otherwise loading is left to the first
        // check.
        reloadDictionaries();
        QVERIFY(!Spell::dictionary().isDictionaryLoaded());
        QVERIFY(tableOf().isEmpty());
    }

    void missingDictionary_data()
    {
        QTest::addColumn<QString>("installDir");
        QTest::newRow("no file for the language") << "test";
        QTest::newRow("no installation directory") << "";
    }

    void missingDictionary()
    {
        QFETCH(QString, installDir);
        writeDictionary(QStringLiteral("en-us"), "color\n");
        setInstallDirectory(installDir == QLatin1String("test") ? process().installation->path() : QString());
        QVERIFY(!loadDictionaries());
        QVERIFY(!Spell::dictionary().isDictionaryLoaded());
        // A missing file is no error to report, unlike one that exists and cannot be opened.
        QVERIFY(reports().isEmpty());
        // The next check reads the setting again.
        Config::setString(ConfigKey::DictionaryLanguage, QStringLiteral("en-us"));
        // The failed load must not be remembered, or the second row could not recover from its
        // empty directory.
        setInstallDirectory(process().installation->path());
        QVERIFY(loadDictionaries());
        QVERIFY(known(QStringLiteral("color")));
    }

    void unreadableDictionary()
    {
        // A directory exists but cannot be read as a file, whoever runs the test.
        QVERIFY(QDir().mkpath(installed(QStringLiteral("en-gb.dict"))));
        // Readable, yet its word must not show up: when the dictionary fails, the user file is not
        // loaded either.
        putFile(configFile(QStringLiteral("UserWords.en-gb")), "zorp\n");
        QVERIFY(!loadDictionaries());
        QCOMPARE(reports(), QStringList{"Unable to open dictionary file"});
        QVERIFY(tableOf().isEmpty());
    }

    void unreadableUserFile()
    {
        writeDictionary(QStringLiteral("en-gb"), "cat\n");
        QVERIFY(QDir().mkpath(configFile(QStringLiteral("UserWords.en-gb"))));
        // A user file that cannot be opened is reported, but the load succeeds with the
        // dictionary's own words.
        QVERIFY(loadDictionaries());
        QCOMPARE(reports(), QStringList{"Unable to open dictionary file"});
        QVERIFY(known(QStringLiteral("cat")));
    }

    void unwritableUserFileIsRetried()
    {
        writeDictionary(QStringLiteral("en-gb"), "cat\n");
        putFile(configFile(QStringLiteral("UserWords.en-gb")), "zorp\n");
        QVERIFY(loadDictionaries());
        Spell::dictionary().addUserWord(QStringLiteral("fnord"));
        // A save goes through this name with the tilde, so a directory in its place makes the save
        // fail while the real file keeps its old content.
        const QString blocker = configFile(QStringLiteral("UserWords.en-gb~"));
        QVERIFY(QDir().mkpath(blocker));
        QVERIFY(!Spell::dictionary().saveUserWords());
        QCOMPARE(reports(), QStringList{"Unable to write user dictionary"});
        // The flag stays set after a failure; it is what makes the second save below write the
        // word.
        QVERIFY(Spell::dictionary().userWordsChanged());
        QVERIFY(known(QStringLiteral("fnord")));
        QCOMPARE(fileBytes(configFile(QStringLiteral("UserWords.en-gb"))), QByteArray("zorp\n"));
        QVERIFY(QDir(blocker).removeRecursively());
        QVERIFY(Spell::dictionary().saveUserWords());
        QCOMPARE(sortedLines(configFile(QStringLiteral("UserWords.en-gb"))), (QStringList{"fnord", "zorp"}));
        QVERIFY(!Spell::dictionary().userWordsChanged());
    }

    // Both rows fail the save during a language switch. They differ in whether the language is
    // switched back before the disk can be written again.
    void failedReloadSaveKeepsTheWords_data()
    {
        QTest::addColumn<bool>("backToTheLanguage");
        QTest::newRow("written by a later save") << false;
        QTest::newRow("back in the table when the language returns") << true;
    }

    void failedReloadSaveKeepsTheWords()
    {
        QFETCH(bool, backToTheLanguage);
        writeDictionary(QStringLiteral("en-gb"), "colour\n");
        writeDictionary(QStringLiteral("en-us"), "color\n");
        putFile(configFile(QStringLiteral("UserWords.en-gb")), "zorp\n");
        QVERIFY(loadDictionaries());
        Spell::dictionary().addUserWord(QStringLiteral("Whilst"));
        const QString blocker = configFile(QStringLiteral("UserWords.en-gb~"));
        QVERIFY(QDir().mkpath(blocker));
        Config::setString(ConfigKey::DictionaryLanguage, QStringLiteral("en-us"));
        // The switch goes ahead although the save failed. The unsaved words are kept for en-gb,
        // outside the en-us table, which is why whilst is not known below.
        reloadDictionaries();
        QCOMPARE(reports(), QStringList{"Unable to write user dictionary"});
        QCOMPARE(Spell::dictionary().language(), QStringLiteral("en-us"));
        QVERIFY(!known(QStringLiteral("whilst")));
        if (backToTheLanguage) {
            Config::setString(ConfigKey::DictionaryLanguage, QStringLiteral("en-gb"));
            reloadDictionaries();
            QVERIFY(known(QStringLiteral("whilst")));
            QVERIFY(known(QStringLiteral("zorp")));
            // Words put back from memory are still not on disk, so they must count as changed.
            QVERIFY(Spell::dictionary().userWordsChanged());
        }
        QVERIFY(QDir(blocker).removeRecursively());
        // A save with nothing new in the loaded language still writes what was kept.
        QVERIFY(Spell::dictionary().saveUserWords());
        QCOMPARE(sortedLines(configFile(QStringLiteral("UserWords.en-gb"))), (QStringList{"whilst", "zorp"}));
        // Drops what is held in memory, so that whilst can only come from the file.
        Spell::dictionary().resetForTesting();
        Config::setString(ConfigKey::DictionaryLanguage, QStringLiteral("en-gb"));
        QVERIFY(loadDictionaries());
        QVERIFY(known(QStringLiteral("whilst")));
    }
};

QTEST_MAIN(TestSpell)
#include "tst_spell.moc"
