#pragma once

// Fills the housekeeping tick's repair and daily-tidy slots.
void registerStoreMaintenance();
