/* codepage.exe: prints the ANSI and OEM code pages and the user's locale as
   Windows programs see them ("949 949 412" on Korean Windows). */
#include <stdio.h>
#include <windows.h>

int main(void) {
  printf("%u %u %lx\n", GetACP(), GetOEMCP(), (unsigned long)GetUserDefaultLCID());
  return 0;
}
