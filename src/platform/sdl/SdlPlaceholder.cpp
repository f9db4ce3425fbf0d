// sdl backend placeholder
