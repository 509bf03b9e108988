#pragma once

// Puts the templates and the spelling checker where the rest of the program reaches them:
// the main window's template menus and templates window, the respond-with-template
// commands of the message lists, the viewer and the filters, the editor's spelling
// commands, the words reloaded for a new language, and the saving of the user's words at
// quit. Called once before start-up.
void registerTemplatesAndSpelling();

class SpellChecking;
// The editor's spelling commands, for the program to install in the viewer's port.
SpellChecking &spellCheckingForEditor();

class ReplyTemplates;
// The templates the filters' Reply action expands, for the program to install in their port.
ReplyTemplates &templatesForFilters();

class MessageTemplates;
// The main window's templates window, submenus and new messages from a template, for the
// program to install in the application's port.
MessageTemplates &templatesForMainWindow();

class ListTemplates;
// The templates the message lists' and the viewer's respond-with-template commands expand,
// for the program to install in the folders' port.
ListTemplates &templatesForLists();

class TemplateChoices;
// The template field's menu, for the program to install in the toolkit's port.
TemplateChoices &templatesForFields();

class LanguageChoices;
// The options dialog's spelling languages, for the program to install in the toolkit's port.
LanguageChoices &spellingLanguagesForOptions();
