// Data editor and parameter table.
#pragma once

void data();
void table();
