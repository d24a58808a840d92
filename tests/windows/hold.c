/* hold.exe FILE SECONDS: opens FILE without sharing write or delete access
   and keeps it open, so no installer can replace or remove it meanwhile;
   prints "held" once it holds it. The stand-in for a program that keeps a
   file of the install in use and does not close when asked. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE h = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) return 1;
  printf("held\n");
  fflush(stdout);
  Sleep((DWORD)_wtoi(argv[2]) * 1000);
  CloseHandle(h);
  return 0;
}
