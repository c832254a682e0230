/* Preloaded into the ASan run by scripts/check-sanitizers. ALSA unloads its plugin modules (pulse,
 * jack, oss...) once PortAudio has probed them, and what they allocated for the life of the process
 * is then held only by the unloaded modules' data: LeakSanitizer reports it as leaked, from an
 * unknown module, with no name a suppression could match. Keeping the plugins loaded keeps that
 * memory reachable; nothing of ours is unloaded through this. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void *handle)
{
    struct link_map *map = 0;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && strstr(map->l_name, "/alsa-lib/"))
        return 0;
    static int (*real_dlclose)(void *);
    if (!real_dlclose)
        real_dlclose = (int (*)(void *))dlsym(RTLD_NEXT, "dlclose");
    return real_dlclose(handle);
}
