/* A program that loads a plugin whose static objects compute with a backend
   library (test/common/static_plugin.cpp, linked to the library), for the
   tests of calls made while the dynamic loader runs the plugin's
   constructors or destructors. The build makes one program per library,
   QL_PLUGIN naming its plugin's file.
     plugin_host_LIB CASE LENGTH
   CASE load: the plugin's global array is computed as it loads; unload: a
   sum is computed as it unloads; load-known, unload-known: the same, after
   the same computation at the same length ran outside the static objects;
   load-pending: as load-known, with work at a new length (LENGTH + 2) queued
   and not waited for just before the load.
   Prints "CASE code=C value=V text=T" (C 0: computed, V its value; else the
   code and text of the refusal) and exits with 0 once the plugin is
   unloaded; 2 if a load, an unload or a symbol failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct PluginOutcome {
    int code;
    double value;
    char text[1024];
};

typedef const struct PluginOutcome *(*load_outcome_fn)(void);
typedef void (*sum_at_unload_fn)(struct PluginOutcome *, int);
typedef void (*compute_fn)(int, int, struct PluginOutcome *);
typedef int (*enqueue_fn)(int);

static void *load(void) {
    void *plugin = dlopen(QL_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) printf("%s\n", dlerror());
    return plugin;
}

static void *symbol(void *plugin, const char *name) {
    void *found = dlsym(plugin, name);
    if (!found) printf("no symbol %s\n", name);
    return found;
}

/* The outcome on one line: the text's line ends become blanks. */
static void print(const char *name, const struct PluginOutcome *outcome) {
    char text[sizeof outcome->text];
    snprintf(text, sizeof text, "%s", outcome->text);
    for (char *c = text; *c; c++)
        if (*c == '\n') *c = ' ';
    printf("%s code=%d value=%.9g text=%s\n", name, outcome->code, outcome->value, text);
}

/* Runs the computation which (0 at load, 1 at unload) outside the static
   objects: a plugin loaded for it alone, and unloaded. */
static int warm(int which, int length) {
    void *plugin = load();
    if (!plugin) return 0;
    compute_fn compute = (compute_fn)symbol(plugin, "plugin_compute");
    if (!compute) return 0;
    struct PluginOutcome outcome = {-1, 0, ""};
    compute(which, length, &outcome);
    print("outside", &outcome);
    return dlclose(plugin) == 0;
}

/* Queues work at length with a plugin loaded for it alone, and unloads it. */
static int enqueue(int length) {
    void *plugin = load();
    if (!plugin) return 0;
    enqueue_fn queue = (enqueue_fn)symbol(plugin, "plugin_enqueue");
    if (!queue) return 0;
    const int code = queue(length);
    if (code != 0) printf("plugin_enqueue failed with %d\n", code);
    return dlclose(plugin) == 0 && code == 0;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        printf("usage: %s load|unload|load-known|unload-known|load-pending LENGTH\n", argv[0]);
        return 2;
    }
    const char *name = argv[1];
    const int length = atoi(argv[2]);
    const int pending = strstr(name, "-pending") != NULL;
    const int known = pending || strstr(name, "-known") != NULL;
    const int atLoad = strncmp(name, "load", 4) == 0;
    if (known && !warm(atLoad ? 0 : 1, length)) return 2;
    if (pending && !enqueue(length + 2)) return 2;
    if (atLoad) setenv("QL_PLUGIN_LOAD_SIZE", argv[2], 1);
    void *plugin = load();
    if (!plugin) return 2;
    struct PluginOutcome outcome = {-1, 0, ""};
    if (atLoad) {
        load_outcome_fn loaded = (load_outcome_fn)symbol(plugin, "plugin_load_outcome");
        if (!loaded) return 2;
        outcome = *loaded();
    } else {
        sum_at_unload_fn atUnload = (sum_at_unload_fn)symbol(plugin, "plugin_sum_at_unload");
        if (!atUnload) return 2;
        atUnload(&outcome, length);
    }
    if (dlclose(plugin) != 0) {
        printf("%s\n", dlerror());
        return 2;
    }
    print(name, &outcome);
    return 0;
}
