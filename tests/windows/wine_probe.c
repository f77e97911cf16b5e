/*
 * The smallest Windows program: prints the width of its build's pointers
 * ("64-bit" or "32-bit"). The Windows lane runs it under Wine of each
 * width before anything else, so that a Wine that cannot start is told
 * apart from a build whose results are wrong.
 */
#include <stdio.h>

int main(void) {
  printf("%d-bit\n", (int)(sizeof(void*) * 8));
  return 0;
}
