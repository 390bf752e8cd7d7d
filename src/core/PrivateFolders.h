#pragma once

// The engine's private folders (GetPrivateDirectory), where backups and
// restores keep their scratch copies of the shop's data: this user's own
// folder "Velotrim-<uid>" in the temporary folder, made 0700 when missing.
// Where that name is taken by a folder this user may not trust (another
// user's, a link, open to others), a fresh folder of this user's beside it is
// used instead, made once per run.

// At the program's end: what dead backups and restores left in the private
// folders this run used goes, and each folder with it once empty (another
// run of this user may still be using it).
void RemovePrivateDirectories();
