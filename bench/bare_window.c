/* The floor of the start-up measure (title_timing.py): a bare SDL2 program that opens an OpenGL
 * window of the game's default client size, clears it to grey and presents it, then waits for
 * its end. Everything the game does before its first picture beyond this is the game's own
 * cost. The GL calls are fetched through SDL, so no GL header or library is linked. */
#include <SDL.h>

typedef void (*ClearColorProc)(float, float, float, float);
typedef void (*ClearProc)(unsigned int);

enum { kColorBufferBit = 0x00004000 };

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024,
                                          576, SDL_WINDOW_OPENGL);
    if (!window)
        return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return 1;
    ClearColorProc clearColor = (ClearColorProc)SDL_GL_GetProcAddress("glClearColor");
    ClearProc clear = (ClearProc)SDL_GL_GetProcAddress("glClear");
    if (!clearColor || !clear)
        return 1;
    clearColor(0.5f, 0.5f, 0.5f, 1.0f);
    clear(kColorBufferBit);
    SDL_GL_SwapWindow(window);
    SDL_Event ev;
    while (SDL_WaitEvent(&ev) && ev.type != SDL_QUIT) {
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
            clear(kColorBufferBit);
            SDL_GL_SwapWindow(window);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
