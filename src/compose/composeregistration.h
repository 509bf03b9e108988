#pragma once

// Opens compose windows for the rest of the program: the message lists' commands and
// double clicks, the viewer, "mailto:" links and command lines, the filter actions and
// the mailing-list commands. Called once before start-up.
void registerComposeWindows();
