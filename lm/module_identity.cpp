// The algorithm identity: the load module's name and its main process's name.
extern const char kModuleIdentity[] = "4827305K";
