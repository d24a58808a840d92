/* hold.exe FILE SECONDS [exclusive]: opens FILE without sharing write or
   delete access (with "exclusive", without sharing anything, as some backup
   and database programs open files) and keeps it open, so no installer can
   replace or remove it and, shared with nobody, no other program can open
   it meanwhile; prints "held" once it holds it. The stand-in for a program
   that keeps a file in use and does not close when asked. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && argc != 4) return 2;
  DWORD share = (argc == 4 && wcscmp(argv[3], L"exclusive") == 0) ? 0 : FILE_SHARE_READ;
  HANDLE h = CreateFileW(argv[1], GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) return 1;
  printf("held\n");
  fflush(stdout);
  Sleep((DWORD)_wtoi(argv[2]) * 1000);
  CloseHandle(h);
  return 0;
}
