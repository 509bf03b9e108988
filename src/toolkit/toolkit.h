#pragma once

// The toolkit's face, what every layer above includes. Settings:
//   settings/config.h settings/configkey.h  the settings, their keys and store
//   settings/configdirectory.h              the configuration directory
// The program's frame:
//   util/lifecycle.h                 start-up, tick and quit as data
//   util/port.h                      a port: one interface, installed from above
//   util/clock.h                     "now", moved by tests
//   util/onlinestate.h               whether the network may be used now
//   util/passevents.h                long passes yielding to the window
//   util/appinfo.h                   the program's name and version
// Files and texts:
//   util/safewrite.h util/storefileend.h  store files written whole, their backups
//   util/textfiles.h util/textlinereader.h  text files read and written, their lines
//   util/escaping.h                  the data files' field escaping
//   util/importreport.h              what an import could not take in
//   util/privatetemp.h util/tempfiles.h  the run's private and drag files
//   util/globallog.h util/logfile.h  the global log, a log shown live
//   util/showmessage.h               the one-button message box by level
//   util/queuederrortexts.h          transfer errors waiting for the tick
//   util/datehelpers.h util/displayhelpers.h util/pathhelpers.h util/texthelpers.h
//                                    small conversions of dates, colours, paths, sizes
//   util/html.h util/htmlnesting.h util/htmltagreader.h  HTML escaped and read
// Prompts and windows:
//   promptservice.h promptscript.h   every modal question, answered by tests
//   msgbox.h hqpromptbox.h buttonpromptdialog.h promptboxlayout.h  the prompt boxes
//   hqmainwindow.h hqaction.h hqpopupmenu.h  the windows' base, named actions, menus
//   hqtabwidget.h hqbuttongroupbox.h hqwindowline.h dialogbuttonrow.h  small widgets
//   orvanelistview.h orvanelistviewitem.h orvaneviewbehaviour.h  the trees and lists
//   greyselectiondelegate.h selectionranges.h  their selections
//   windowfit.h waitcursor.h         a window sized to its list, the busy cursor
//   logviewer.h                      a log's window
//   images.h fieldpixmap.h           pictures by name, the fields' pixmaps
//   shortcuteditor.h shortcutfile.h  keyboard shortcuts edited and kept
//   toolbardialog.h toolbarlayout.h  toolbars edited and laid out
//   deadlinedialog.h savefileprompt.h  the deadline dialog, the file dialogs' start
// Fields:
//   fieldports.h                     the ports the layers above fill (identities, accounts ...)
//   accountedit.h accounttype.h identityedit.h templateedit.h addressedit.h dateedit.h
//   fileedit.h fontedit.h colouredit.h colourpicker.h sampleedit.h  the field widgets
// The options dialog:
//   options/configdialog.h options/configmenu.h  the dialog and its pages
//   options/optionsports.h options/optionsevents.h  what it asks, what an Apply changed
//   options/groupfield.h             its one-group field
//   options/silencedconfirmation.h options/silencedwarning.h  silenced prompts
//   options/worktimes.h              the calendar's working times
// The platform layer, the one that talks to the desktop and the system:
//   platform/registry.h platform/systemfolders.h platform/filemodes.h
//   platform/dataprotection.h platform/extratrust.h platform/connectionstate.h
//   platform/hostlookup.h platform/tcpquickack.h platform/shellopen.h
//   platform/soundplayback.h platform/filetypeicons.h platform/foregroundlock.h
//   platform/hugepages.h platform/populatedallocator.h platform/outlooksource.h
//   platform/wabsource.h
// The *_p.h headers beside them are the toolkit's own.

