#pragma once

#include <QString>
#include <QStringView>

// The rich-text reader's time grows with the depth of what a message nests: twice per level
// of tables, and with the square of the depth of lists, blocks and fonts (and of the length
// of one list). Every bound below keeps the reader's work linear in the message's size. Before a message's HTML reaches it, elements that would open beyond these
// depths are dropped (their content stays, flowing into the element around them, with a
// break or blank where a row, cell or block would have ended), so that no message can hold
// the reader for long.
inline constexpr int maximumTableNesting = 8;
inline constexpr int maximumElementNesting = 64;
// Items a list takes before it goes on as a new list: the reader adds an item in time that
// grows with the list.
inline constexpr int maximumListItems = 100;
// What all the nested tables of one message may cost the layout together: a table n levels
// deep counts 2^(n-1), as its layout takes twice the time of the one around it. Once it is
// spent only tables at the top level are kept, so a message of thousands of nests stays as
// quick as one (about half a second of layout here).
inline constexpr int tableLayoutBudget = 16384;

// The HTML with its nesting bounded as above. The depth is counted the way the rich-text
// reader builds its tree (implied tables and rows, paragraphs and list items that close
// their like, cells that close what is open inside their row); a construct it could read
// two ways has its "<" written as "&lt;", so both read the rest alike.
QString boundHtmlNesting(QStringView html);
