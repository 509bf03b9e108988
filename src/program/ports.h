#pragma once

// Installs the one implementation of every port the subsystems declare for their questions
// and commands up, each from the subsystem that owns the answer. Called once from the
// registration, before start-up checks that no port is left empty.
void installPorts();
