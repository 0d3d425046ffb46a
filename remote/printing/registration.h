#pragma once
// Puts the printing sub-hooks into the session hook's slots (line printer, graphic printing, report
// printer) and the print-file viewer and the print previews into the component factory; called once
// by the program before any session opens.
void registerPrintingHooks();
