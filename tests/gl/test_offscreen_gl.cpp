// OpenGL through the offscreen driver on Mesa's EGL device display
// (llvmpipe): contexts of ES 2, ES 3 and desktop GL, drawing read back, the
// attribute queries and the extension test on real GL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

// Has to come before the header: it then declares the types and function pointer types but no
// prototypes, so the test cannot link to GL functions by accident and takes them all from the
// loaded library.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_pinned_libraries.h"
#include "video/HUX_sysvideo.h"

namespace {

// The GL entry points the test draws with, from the library.
struct GL {
    PFNGLCLEARCOLORPROC ClearColor;
    PFNGLCLEARPROC Clear;
    PFNGLREADPIXELSPROC ReadPixels;
    PFNGLGETINTEGERVPROC GetIntegerv;
    PFNGLENABLEPROC Enable;
    PFNGLDISABLEPROC Disable;
    PFNGLSCISSORPROC Scissor;
    PFNGLGETSTRINGPROC GetString;
    PFNGLGETSTRINGIPROC GetStringi;
    PFNGLGETERRORPROC GetError;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;

    // Needs a loaded library, so MakeContext calls it after the window and context exist. A
    // missing name does not stop the loop of lookups; it only turns the result false.
    bool Load()
    {
        bool all = true;
        auto get = [&](auto &slot, const char *name) {
            // decltype of a reference parameter is itself a reference, which has to be stripped to
            // get the pointer type for the cast.
            slot = (std::remove_reference_t<decltype(slot)>)HUX_GL_GetProcAddress(name);
            all = all && slot;
        };
        get(ClearColor, "glClearColor");
        get(Clear, "glClear");
        get(ReadPixels, "glReadPixels");
        get(GetIntegerv, "glGetIntegerv");
        get(Enable, "glEnable");
        get(Disable, "glDisable");
        get(Scissor, "glScissor");
        get(GetString, "glGetString");
        get(GetStringi, "glGetStringi");
        get(GetError, "glGetError");
        get(GenFramebuffers, "glGenFramebuffers");
        get(BindFramebuffer, "glBindFramebuffer");
        get(DeleteFramebuffers, "glDeleteFramebuffers");
        return all;
    }

    std::vector<int> Pixel(int x, int y)
    {
        // The start values match neither expected colour, so a read that writes nothing cannot
        // pass as a good pixel.
        unsigned char rgba[4] = {1, 2, 3, 4};
        ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
};

const std::vector<int> kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255};

class OffscreenGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unset before video starts, so settings in the shell that runs the tests do not carry
        // over into them.
        unsetenv("HUX_VIDEO_EGL_DRIVER");
        unsetenv("HUX_VIDEO_GL_DRIVER");
        // HUX_VideoInit is given no driver name, so the hint must already be set when it runs.
        HUX_SetHint("HUX_VIDEODRIVER", "offscreen");
        ASSERT_EQ(HUX_VideoInit(nullptr), 0) << HUX_GetError();
    }
    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
    }

    // A 64 x 32 OPENGL window with a current context; GL loaded.
    void MakeContext()
    {
        window = HUX_CreateWindow("gl", 0, 0, 64, 32, HUX_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << HUX_GetError();
        // Mirrors the start of the driver's own window record. If the order of its first two
        // fields changes, this cast reads the wrong pointer.
        struct Record {
            HUX_Window *window;
            void *egl_surface;
        };
        ASSERT_NE(((Record *)window->driverdata)->egl_surface, nullptr) << "an OPENGL window has a pbuffer";
        context = HUX_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << HUX_GetError();
        ASSERT_TRUE(gl.Load());
        hux_test::PinLoadedLibraries();
    }

    // Clears the window red and its top-right corner blue, and reads back.
    void DrawAndReadBack()
    {
        // GL sets the viewport from the surface when a context is first made current, so this must
        // be read before anything changes it.
        GLint viewport[4] = {};
        gl.GetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 64, 32}))
            << "the first viewport is the pbuffer's size";
        gl.ClearColor(1, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(gl.Pixel(0, 0), kRed);
        EXPECT_EQ(gl.Pixel(63, 31), kRed);
        gl.Enable(GL_SCISSOR_TEST);
        // GL counts from the bottom left, so this box covers x 48 to 63 and y 16 to 31. Pixel (63,
        // 31) lies inside it, and (47, 31) is one column outside.
        gl.Scissor(48, 16, 16, 16);
        gl.ClearColor(0, 0, 1, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Disable(GL_SCISSOR_TEST);
        EXPECT_EQ(gl.Pixel(63, 31), kBlue);
        EXPECT_EQ(gl.Pixel(47, 31), kRed);
        EXPECT_EQ(gl.Pixel(0, 0), kRed);
        EXPECT_EQ(gl.GetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(HUX_GL_SwapWindowWithResult(window), 0) << HUX_GetError();
    }

    int Attribute(HUX_GLattr attr)
    {
        int value = -1;
        EXPECT_EQ(HUX_GL_GetAttribute(attr, &value), 0) << attr << ": " << HUX_GetError();
        return value;
    }

    // A listed extension is found, a prefix of it is not, and the
    // environment can hide it.
    void CheckExtension(const std::string &listed)
    {
        // An empty name would be no usable environment variable below, and would say nothing about
        // the lookup.
        ASSERT_FALSE(listed.empty());
        EXPECT_TRUE(HUX_GL_ExtensionSupported(listed.c_str())) << listed;
        // Cutting off the last character gives a name that a substring search would find but a
        // whole-word comparison must not.
        EXPECT_FALSE(HUX_GL_ExtensionSupported(listed.substr(0, listed.size() - 1).c_str()));
        EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_HUX_not_an_extension"));
        setenv(listed.c_str(), "0", 1);
        EXPECT_FALSE(HUX_GL_ExtensionSupported(listed.c_str())) << "vetoed by the environment";
        unsetenv(listed.c_str());
    }

    // After a surfaceless make-current GL still answers.
    void CheckSurfaceless()
    {
        // This flag is what lets HUX_GL_MakeCurrent take a context with a null window; without it
        // the next call would be refused.
        ASSERT_TRUE(HUX_GetVideoDevice()->gl_allow_no_surface);
        ASSERT_EQ(HUX_GL_MakeCurrent(nullptr, context), 0) << HUX_GetError();
        EXPECT_EQ(HUX_GL_GetCurrentWindow(), nullptr);
        EXPECT_EQ(HUX_GL_GetCurrentContext(), context);
        GLint size = 0;
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        EXPECT_GT(size, 0);
        EXPECT_NE(gl.GetString(GL_VERSION), nullptr);
        EXPECT_EQ(gl.GetError(), (GLenum)GL_NO_ERROR);
        // Puts the pair back, because the callers go on to use or delete the context with its
        // window.
        ASSERT_EQ(HUX_GL_MakeCurrent(window, context), 0) << HUX_GetError();
    }

    HUX_Window *window = nullptr;
    HUX_GLContext context = nullptr;
    GL gl = {};
};

struct ESCase {
    const char *name;
    int major;
};

TEST_F(OffscreenGLTest, ESContexts)
{
    const ESCase cases[] = {{"ES 2", 2}, {"ES 3", 3}};
    for (const ESCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the defaults, so nothing requested for ES 2 carries over to ES 3.
        HUX_GL_ResetAttributes();
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_PROFILE_MASK, HUX_GL_CONTEXT_PROFILE_ES);
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_MAJOR_VERSION, c.major);
        HUX_GL_SetAttribute(HUX_GL_CONTEXT_MINOR_VERSION, 0);
        MakeContext();
        const char *version = (const char *)gl.GetString(GL_VERSION);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;

        DrawAndReadBack();
        EXPECT_EQ(Attribute(HUX_GL_RED_SIZE), 8) << "the 8/8/8 config, though 5/6/5 scores lower";
        EXPECT_EQ(Attribute(HUX_GL_GREEN_SIZE), 8);
        // The buffer size is the sum of the colour sizes: 8 + 8 + 8 = 24, plus whatever alpha the
        // chosen config has.
        EXPECT_EQ(Attribute(HUX_GL_BUFFER_SIZE), 24 + Attribute(HUX_GL_ALPHA_SIZE));
        int value = -1;
        // ES has no accumulation buffer, so real GL raises the error that the front reports by
        // name.
        EXPECT_EQ(HUX_GL_GetAttribute(HUX_GL_ACCUM_RED_SIZE, &value), -1);
        EXPECT_STREQ(HUX_GetError(), "OpenGL error: GL_INVALID_ENUM");

        // "OpenGL ES 3.2" reads as version 0: the list text.
        const std::string list = (const char *)gl.GetString(GL_EXTENSIONS);
        CheckExtension(list.substr(0, list.find(' ')));
        CheckSurfaceless();

        HUX_GL_DeleteContext(context);
        EXPECT_EQ(HUX_GL_GetCurrentContext(), nullptr);
        HUX_DestroyWindow(window);
        // The window held the only load, so destroying it unloads the library and frees the EGL
        // data. The next round therefore loads everything afresh.
        EXPECT_EQ(HUX_GetVideoDevice()->gl_config.driver_loaded, 0);
        EXPECT_EQ(HUX_GetVideoDevice()->egl_data, nullptr);
    }
}

TEST_F(OffscreenGLTest, DesktopContext)
{
    MakeContext();  // the default request: GL 2.1 without a profile
    const char *version = (const char *)gl.GetString(GL_VERSION);
    ASSERT_NE(version, nullptr);
    ASSERT_GE(HUX_atoi(version), 3) << version << ": the indexed extension path needs GL 3";
    DrawAndReadBack();

    // On GL 3 the sizes are framebuffer 0's, whatever is bound.
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    // This framebuffer has no attachments, so a size query made against it could not answer 8. The
    // right answers below show that framebuffer 0 was asked.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    EXPECT_EQ(Attribute(HUX_GL_RED_SIZE), 8);
    EXPECT_EQ(Attribute(HUX_GL_DEPTH_SIZE), HUX_GetVideoDevice()->gl_config.depth_size);
    GLint bound = 0;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, fbo) << "the binding is restored";
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &fbo);
    // The stored request asks for double buffering by default, so a 0 here cannot be an echo of
    // the configuration.
    EXPECT_EQ(Attribute(HUX_GL_DOUBLEBUFFER), 0) << "read from GL: a pbuffer has one buffer";

    // Entry 0 is enough as a listed name; on this version the front compares it with the indexed
    // names instead of a list text.
    CheckExtension((const char *)gl.GetStringi(GL_EXTENSIONS, 0));
    EXPECT_FALSE(HUX_GL_ExtensionSupported("GL_OES_surfaceless_context")) << "an ES extension";
    CheckSurfaceless();

    EXPECT_EQ(HUX_GL_SetSwapInterval(0), 0) << HUX_GetError();
    EXPECT_EQ(HUX_GL_GetSwapInterval(), 0);
}

TEST_F(OffscreenGLTest, WindowsWithoutGLHaveNoSurface)
{
    HUX_Window *plain = HUX_CreateWindow("plain", 0, 0, 10, 10, 0);
    ASSERT_NE(plain, nullptr);
    // Creating a window without the OPENGL flag takes no load, so GL stays unloaded until
    // something asks for it.
    EXPECT_EQ(HUX_GetVideoDevice()->gl_config.driver_loaded, 0);
    EXPECT_EQ(HUX_GL_CreateContext(plain), nullptr);
    EXPECT_STREQ(HUX_GetError(), "The specified window isn't an OpenGL window");
}

}  // namespace
