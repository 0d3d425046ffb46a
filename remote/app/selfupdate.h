#pragma once
// What the application keeps of the self-update: the folders an update run uses in the program
// folder (a fresh "temp_atu.NNN" for the received files, three rotating "bkp_remote.NNN" backups),
// the clean-up of an earlier run at every start, and the texts that report an update's status.
//
// The running program is replaced by moving it to "<name>.bkp" first; on this system that move
// always works while the program runs, so no batch file is ever written to finish the job later.
#include <QString>

// The program's file name for the brand: "lumenfront" (brand B; "lumenfront-r11572" for the
// earlier build), "dariveriraredid" (the other brands with product words), else the prefix
// followed by "rmt".
QString updateExecutableName(bool brandWords, bool brandB, const QString& prefix);

// appDir + "/temp_atu.001", or one above the highest existing "temp_atu.*" folder.
QString chooseUpdateTempDir(const QString& appDir);

// The backup folder of the next run: the first of "bkp_remote.001" to ".003" that is missing; when
// all three exist the oldest is removed, the other two move down and ".003" is answered.
QString rotateBackupFolders(const QString& appDir);

// Removes every "temp_atu.*" folder of appDir with its content (symbolic links are left alone),
// then the moved-away program "<exeName>.bkp", the "<prefix>rmt.exe.bkp" of earlier builds and
// "zv8updx.bat".
void cleanUpAfterUpdate(const QString& appDir, const QString& exeName, const QString& prefix);
// The same for the running application's folder and brand.
void cleanUpAfterUpdate();

// The report of an update status (product words not yet applied). Status 8 names the program
// folder the update could not write.
QString selfUpdateStatusText(int status, const QString& failedFile, const QString& programFolder);
