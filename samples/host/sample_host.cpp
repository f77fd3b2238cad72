// A host of mirelplayer_wrapper.dll in a few lines: it asks for the graphics
// verdict, makes a player, gives it a URL and destroys it. Build it with the
// CMakeLists.txt beside it and put the player SDK's MirelPlayer.dll beside the
// executable.
#include <stdio.h>

#include "mirelplayer_wrapper.h"

int main() {
  printf("mirelplayer_wrapper %s\n", MIRELPLAYER_WRAPPER_VERSION_STRING);

  // Optional, before any probe: your own list of adapter-name keywords that mark
  // the graphics as unsupported (a JSON array of strings; anything else is ignored).
  UpdateUnsupportVGA("[\"g31\", \"g41\", \"q35\", \"express\", \"r5\", \"m430\"]");

  // The name comes lower-cased, at most 500 bytes and not terminated: a zeroed
  // buffer of 501 bytes or more holds it as a terminated text.
  char name[512] = {0};
  MirelBool unsupported = false;
  const MirelBool discrete = GetDiscreteGraphicsInfo(name, &unsupported);
  printf("first adapter: %s\n", name);
  printf("discrete: %s, unsupported: %s\n", discrete ? "yes" : "no", unsupported ? "yes" : "no");

  MirelPlayerWrapper* player = CreateMirelPlayer();
  if (!player) {
    printf("no player: out of memory, or the SDK's factory threw\n");
    return 1;
  }
  if (!player->GetPlayer()) printf("the SDK made no player: the wrapper's calls do nothing\n");
  player->SetUrl("https://media.example/sample.mp4");

  // Also sets the SDK's process-wide log level to 0, for every other wrapper too.
  DestoryMirelPlayer(player);
  printf("done\n");
  return 0;
}
