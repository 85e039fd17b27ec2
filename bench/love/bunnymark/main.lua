-- The bunnymark of bench_bunnymark in LOVE 11: n bunnies (one 32 x 32 image) move, fall and
-- bounce off the window's edges each frame and are drawn one by one. After 20 warm-up frames
-- it measures for at least 2 s (or the seconds given) and 10 frames (or the frames given),
-- prints the sprites drawn per second, the main thread's CPU nanoseconds per sprite and
-- milliseconds per frame, and the whole process's CPU milliseconds per frame (every thread's),
-- then one line per thread with its CPU ticks over the measured frames (utime + stime of its
-- /proc stat, which names the thread too), and quits. No frame wait.
--
--     xvfb-run -a love bench/love/bunnymark 20000 [seconds to measure] [frames to measure]
--
-- scripts/bunny_vs_love.sh runs it beside bench_bunnymark, which prints the same thread lines.

local width, height, gravity = 800, 600, 0.5
local warmup_frames, measure_seconds, measure_frames = 20, 2.0, 10

local n = 2000
local image
local bunnies = {}
local frame = 0
local start_time, start_cpu, start_process_cpu

-- CPU time of the calling thread in nanoseconds (the first field of its schedstat).
local function thread_cpu_nanos()
  local f = assert(io.open("/proc/thread-self/schedstat", "r"))
  local ns = f:read("*n")
  f:close()
  return ns
end

-- CPU time of every thread of this process in nanoseconds (the first field of each thread's
-- schedstat, read through a shell, as Lua lists no directories).
local pid
local function process_cpu_nanos()
  if not pid then
    local f = assert(io.open("/proc/self/stat", "r"))
    pid = f:read("*n")
    f:close()
  end
  local p = assert(io.popen("cat /proc/" .. pid .. "/task/*/schedstat"))
  local total = 0
  for line in p:lines() do
    total = total + tonumber(line:match("^(%d+)"))
  end
  p:close()
  return total
end

-- Every thread's CPU ticks (utime + stime of /proc/<pid>/task/<tid>/stat) and name, by thread
-- id, read in one go through a shell. The stat line is "tid (name) state ...", the name in the
-- outermost brackets; utime and stime are the 12th and 13th fields after them.
local function thread_ticks()
  process_cpu_nanos()  -- learns the pid
  local p = assert(io.popen("cat /proc/" .. pid .. "/task/*/stat"))
  local threads = {}
  for line in p:lines() do
    local tid, name, rest = line:match("^(%d+) %((.*)%) (.*)$")
    if tid then
      local fields = {}
      for field in rest:gmatch("%S+") do fields[#fields + 1] = field end
      threads[tonumber(tid)] = {name = name, ticks = tonumber(fields[12]) + tonumber(fields[13])}
    end
  end
  p:close()
  return threads
end
local start_threads

function love.load(args)
  n = tonumber(args[1]) or n
  measure_seconds = tonumber(args[2]) or measure_seconds
  measure_frames = tonumber(args[3]) or measure_frames
  local pixels = love.image.newImageData(32, 32)
  pixels:mapPixel(function() return 230 / 255, 200 / 255, 160 / 255, 1 end)
  image = love.graphics.newImage(pixels)
  for i = 1, n do
    bunnies[i] = {x = love.math.random() * (width - 32), y = love.math.random() * (height / 2),
                  vx = love.math.random() * 10, vy = love.math.random() * 10 - 5}
  end
end

local function finish()
  local seconds = love.timer.getTime() - start_time
  local frames = frame - warmup_frames
  local sprites = n * frames
  local cpu = thread_cpu_nanos() - start_cpu
  local process_cpu = process_cpu_nanos() - start_process_cpu
  local end_threads = thread_ticks()
  print(string.format("bunnies %d fps %.3f sprites_per_s %.1f cpu_ns_per_sprite %.2f cpu_ms_per_frame %.3f "
                      .. "process_cpu_ms_per_frame %.3f",
                      n, frames / seconds, sprites / seconds, cpu / sprites, cpu / 1e6 / frames,
                      process_cpu / 1e6 / frames))
  -- The thread lines: a thread started within the measured frames counts from zero.
  print(string.format("threads bunnies %d frames %d seconds %.6f pid %d", n, frames, seconds, pid))
  local tids = {}
  for tid in pairs(end_threads) do tids[#tids + 1] = tid end
  table.sort(tids)
  for _, tid in ipairs(tids) do
    local t = end_threads[tid]
    local before = start_threads[tid] and start_threads[tid].ticks or 0
    print(string.format("thread %d %d %s %s", tid, t.ticks - before, tid == pid and "main" or "-", t.name))
  end
  io.stdout:flush()
  love.event.quit()
end

function love.update()
  frame = frame + 1
  if frame == warmup_frames then
    start_threads = thread_ticks()
    start_process_cpu = process_cpu_nanos()
    start_time, start_cpu = love.timer.getTime(), thread_cpu_nanos()
  elseif frame > warmup_frames and love.timer.getTime() - start_time >= measure_seconds
         and frame - warmup_frames >= measure_frames then
    finish()
  end
  for i = 1, n do
    local b = bunnies[i]
    b.x = b.x + b.vx
    b.y = b.y + b.vy
    b.vy = b.vy + gravity
    if b.x > width - 32 then
      b.vx = b.vx * -1
      b.x = width - 32
    elseif b.x < 0 then
      b.vx = b.vx * -1
      b.x = 0
    end
    if b.y > height - 32 then
      b.vy = b.vy * -0.85
      b.y = height - 32
    elseif b.y < 0 then
      b.vy = 0
      b.y = 0
    end
  end
end

function love.draw()
  for i = 1, n do
    local b = bunnies[i]
    love.graphics.draw(image, b.x, b.y)
  end
end

-- The frame loop without the default one's sleep, so neither side waits between frames.
function love.run()
  love.load(love.arg.parseGameArguments(arg))
  return function()
    love.event.pump()
    for name, a in love.event.poll() do
      if name == "quit" then return a or 0 end
    end
    love.update()
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    love.draw()
    love.graphics.present()
  end
end
