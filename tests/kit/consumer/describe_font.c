/* describe_font FILE...: the family, full name, format and weight of each font file,
 * as DA3ZOR.dll reads them. Exit code 1 when any file could not be described. */
#include <stdio.h>

#include "da3zor.h"

int main(int argc, char** argv) {
  static FontDescription d;
  int failed = 0;
  int i;
  printf("database mode %ld\n", (long)gxGetCapabilities(NULL));
  for (i = 1; i < argc; ++i) {
    int32_t result = gxGetFontData(argv[i], 2, &d);
    if (result != GX_RESULT_OK) {
      printf("%s: not described (%ld)\n", argv[i], (long)result);
      failed = 1;
      continue;
    }
    printf("%s: %s | %s | format %u | weight %u\n", argv[i], d.FamilyName, d.FullName, (unsigned)d.FormatCode,
           (unsigned)d.Weight);
  }
  return failed;
}
